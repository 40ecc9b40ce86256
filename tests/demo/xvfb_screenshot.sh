#!/usr/bin/env bash
# Plays the demo in a real X11 window on a virtual display, takes a screenshot of
# the window while it holds its last frame, and compares its pixels with the
# headless picture of the same frame.
# Usage: xvfb_screenshot.sh DEMO GRAB PNG_COMPARE WORKDIR [FRAMES]
set -euo pipefail
demo=$1 grab=$2 compare=$3 work=$4 frames=${5:-90}
rm -rf "$work"
mkdir -p "$work"

demo_pid=
xvfb_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
display=":$(tr -d '[:space:]' <"$work/display")"

DISPLAY=$display "$demo" --window --scripted --hold --frames "$frames" --out "$work/window" \
    >"$work/window.log" 2>&1 &
demo_pid=$!
for _ in $(seq 1200); do
    grep -q '^holding after frame' "$work/window.log" && break
    kill -0 "$demo_pid" 2>/dev/null || { echo "the demo ended early:"; cat "$work/window.log"; exit 1; }
    sleep 0.1
done
grep -q "^holding after frame $frames:" "$work/window.log" ||
    { echo "the demo did not hold after frame $frames:"; cat "$work/window.log"; exit 1; }

DISPLAY=$display "$grab" "SpriteSurface demo" "$work/screen.png" 10
kill "$demo_pid"
wait "$demo_pid" 2>/dev/null || true
demo_pid=

env -u DISPLAY "$demo" --frames "$frames" --out "$work/headless" >"$work/headless.log" 2>&1 ||
    { echo "the headless demo failed:"; cat "$work/headless.log"; exit 1; }
picture=$(printf 'frame-%04d.png' "$frames")
if "$compare" "$work/screen.png" "$work/headless/$picture"; then
    echo "window screenshot of frame $frames matches the headless picture"
else
    echo "window screenshot of frame $frames differs from the headless picture ($work/screen.png, $work/headless/$picture)"
    exit 1
fi
