#!/usr/bin/env bash
# The demo's command line and its diagnostics: --help lists every option, the
# switches take =1 and =0, --hold and --scripted without --window are refused
# with the reason, every line the plug-in writes to the debugger output is shown
# whenever a SPRITESURFACE_ variable is set, the statistics time real work in a
# headless run, and the overlay's drawing is no window copy of the demo's count
# or of the statistics. scripts/demo refuses an unknown option before building.
# Usage: options.sh DEMO WORKDIR
set -uo pipefail
demo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
cd "$work"
status=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}
run() {  # log name, then the demo's arguments; the status goes to NAME.status
    local name=$1
    shift
    env -u DISPLAY -u SPRITESURFACE_STATS -u SPRITESURFACE_OVERLAY -u SPRITESURFACE_CHECK "$demo" "$@" \
        >"$name.log" 2>&1
    echo $? >"$name.status"
}
status_of() { cat "$1.status"; }

run help --help
for option in frames out shots seed depth grid window scripted hold stats overlay check version help; do
    check "--help lists --$option" grep -qE "^  --$option( |$)" help.log
done

# Refused, with status 2 and the reason.
refused() {  # log name, expected text, arguments
    local name=$1 text=$2
    shift 2
    run "$name" "$@"
    check "$* is refused" test "$(status_of "$name")" -eq 2
    check "$* says why" grep -qF -- "$text" "$name.log"
}
refused hold "--hold needs --window" --hold --frames 2
refused scripted "--scripted needs --window" --scripted --frames 2
refused stats-yes "--stats takes no value, or 1 (on) or 0 (off)" --stats=yes

# --stats=1 is --stats; the step is timed in real time, not on the manual clock.
run stats --frames 60 --stats=1 --out stats
check "--stats=1 plays" test "$(status_of stats)" -eq 0
check "--stats=1 prints the statistics" grep -q '^SpriteSurface stats: surface 0,0 640x480: 60 frames;' stats.log
check "the frame step takes real time" bash -c "! grep -q 'per frame step 0.0 us' stats.log"
run stats-off --frames 60 --stats=0 --out stats-off
check "--stats=0 prints none" bash -c "! grep -q '^SpriteSurface' stats-off.log"
check "the statistics leave the pictures alone" cmp -s stats/frame-0060.png stats-off/frame-0060.png

# Every line of the debugger output, not the statistics' only.
SPRITESURFACE_COLOUR=1 env -u DISPLAY "$demo" --frames 2 --out colour >colour.log 2>&1
check "an unknown variable's line is shown" \
    grep -q '^SpriteSurface diagnostics: not understood: SPRITESURFACE_COLOUR=1; understood:' colour.log
SPRITESURFACE_CHECK=1 env -u DISPLAY "$demo" --frames 30 --out check >check.log 2>&1
check "the check from the environment finds nothing" bash -c "! grep -q '^SpriteSurface check' check.log"
run check-option --frames 30 --check --out check-option
check "--check plays" test "$(status_of check-option)" -eq 0

# The overlay adds nothing to the demo's window copies nor to the statistics':
# the demo's copies per frame over 60 frames are the statistics' count.
run overlay --frames 60 --overlay --stats --out overlay
demo_copies=$(sed -nE 's/^frames +1- +60: .* ([0-9.]+) window copies\/frame.*/\1/p' overlay.log)
stats_copies=$(sed -nE 's/^SpriteSurface stats: .*; ([0-9]+) window copies, .*/\1/p' overlay.log | head -n 1)
check "the overlay run counts copies ($demo_copies a frame, statistics $stats_copies)" \
    test -n "$demo_copies" -a -n "$stats_copies"
check "the demo counts the statistics' copies" \
    test "$(awk -v n="$stats_copies" 'BEGIN { printf "%.1f", n / 60 }')" = "$demo_copies"
run plain --frames 60 --stats --out plain
counts() { sed -nE 's/^SpriteSurface stats: (.*); per frame .* us; (.*)$/\1; \2/p' "$1"; }
check "the overlay changes no count of the statistics" test "$(counts plain.log)" = "$(counts overlay.log)"

# scripts/demo checks option names before it installs or builds anything.
"$root/scripts/demo" --bogus >bogus.log 2>&1
code=$?
check "scripts/demo --bogus is refused" test "$code" -eq 2
check "scripts/demo --bogus builds nothing" \
    test "$(cat bogus.log)" = "demo: unknown option --bogus (demo --help lists the options)"
exit $status
