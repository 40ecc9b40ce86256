#!/usr/bin/env bash
# What the documents show of the demo is what the demo makes: the user guide's
# picture of frame 160 and the panel its caption quotes, its overlay picture made
# with the options its caption names, and the panel docs/developing.md quotes for
# frame 300 of the default game.
# Usage: guide_claims.sh DEMO PNG_COMPARE WORKDIR
set -uo pipefail
demo=$1 compare=$2 work=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
guide=$root/docs/user-guide.md developing=$root/docs/developing.md
rm -rf "$work"
mkdir -p "$work"
status=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}
play() {  # folder, then the demo's arguments
    local out=$work/$1
    shift
    env -u DISPLAY -u SPRITESURFACE_STATS -u SPRITESURFACE_OVERLAY -u SPRITESURFACE_CHECK \
        "$demo" "$@" --out "$out" >"$out.log" 2>&1
}
# The panel text the last line of a run's statistics ends with.
panel() { sed -nE 's/^frames .*, panel (F[0-9]+ B[0-9]+ R[0-9]+ S[0-9]+ H[0-9]+)$/\1/p' "$1" | tail -n 1; }

play frame160 --frames 160
check "docs/demo.png is frame 160 of the default game" "$compare" "$root/docs/demo.png" "$work/frame160/frame-0160.png"
shown=$(panel "$work/frame160.log")
check "the guide quotes frame 160's panel ($shown)" grep -qF "The panel reads \`$shown\`" "$guide"

options=$(sed -nE 's/.*with the overlay \(its options `([^`]+)`\).*/\1/p' "$guide")
frame=$(sed -nE 's/.*--frames ([0-9]+).*/\1/p' <<<"$options")
check "the overlay caption names its options ($options)" test -n "$frame"
# shellcheck disable=SC2086
play overlay $options
check "docs/demo-overlay.png is what those options make" \
    "$compare" "$root/docs/demo-overlay.png" "$work/overlay/$(printf 'frame-%04d.png' "$frame")"

play default
shown=$(panel <(grep '^frames  241- 300:' "$work/default.log"))
check "docs/developing.md quotes frame 300's panel ($shown)" grep -qF "\`$shown\`" "$developing"
exit $status
