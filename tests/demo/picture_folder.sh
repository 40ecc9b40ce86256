#!/usr/bin/env bash
# The demo's care with its picture folder: a folder that cannot be made stops it
# before the game with the system's reason; a run removes its own earlier
# pictures and leaves every other file; shots past the last frame are refused.
# Usage: picture_folder.sh DEMO WORKDIR
set -uo pipefail
demo=$1 work=$2
rm -rf "$work"
mkdir -p "$work/pics"
cd "$work"
status=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}

touch not-a-folder
env -u DISPLAY "$demo" --frames 5 --out not-a-folder/pics >out.log 2>&1
code=$?
check "an impossible folder ends the demo with status 1" test "$code" -eq 1
check "the reason is given" grep -q 'cannot write pictures to not-a-folder/pics: Not a directory' out.log
check "no game was played" bash -c '! grep -q "^played" out.log'

touch pics/frame-9999.png pics/frame-0001.png.part pics/window-0003.png pics/notes.txt pics/frame-1.png
env -u DISPLAY "$demo" --frames=8 --out pics >out.log 2>&1
check "a headless run succeeds" test $? -eq 0
check "its earlier pictures are gone" bash -c '[ ! -e pics/frame-9999.png ] && [ ! -e pics/frame-0001.png.part ]'
check "other files stay" bash -c '[ -e pics/window-0003.png ] && [ -e pics/notes.txt ] && [ -e pics/frame-1.png ]'
check "this run's pictures are there" bash -c '[ "$(ls pics | grep -cE "^frame-[0-9]{4}\.png$")" -eq 4 ]'
check "no temporary file is left" bash -c '! ls pics | grep -q "\.part$"'
check "the summary line comes last" bash -c 'tail -n 1 out.log | grep -q "^pictures in .*/pics: frame-0001.png frame-0002.png frame-0004.png frame-0008.png$"'
check "played comes after the statistics" bash -c 'tail -n 3 out.log | head -n 1 | grep -q "^frames " && tail -n 2 out.log | head -n 1 | grep -q "^played 8 frames"'

env -u DISPLAY "$demo" --frames 8 --shots 3,9 --out pics >out.log 2>&1
code=$?
check "shots past the last frame are refused" bash -c "[ $code -eq 2 ] && grep -q 'after the last frame, 8' out.log"
exit $status
