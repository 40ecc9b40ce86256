#!/usr/bin/env bash
# Runs the native demo and the Windows demo (under Wine, headless, on real GDI)
# with the same arguments into two folders and compares their pictures pixel for
# pixel (the two builds write PNG files with different encoders) with png_compare,
# found beside the native demo. Ends with "demo pictures: N compared, M differ";
# status 0 only when M is 0 and N is not.
# Usage: compare_wine.sh NATIVE_DEMO WINDOWS_DEMO [DEMO ARGUMENTS...]
# The folders are under $DEMO_COMPARE_DIR (default out/demo-compare).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/help.sh"
answer_help "$0" "$@"
if [ $# -lt 2 ]; then
    echo "usage: $0 NATIVE_DEMO WINDOWS_DEMO [DEMO ARGUMENTS...]" >&2
    exit 2
fi
native=$1 windows=$2
shift 2
compare=$(dirname "$native")/png_compare
work=${DEMO_COMPARE_DIR:-out/demo-compare}
rm -rf "$work/native" "$work/windows"
mkdir -p "$work"

status=0
env -u DISPLAY "$native" "$@" --out "$work/native" >"$work/native.log" 2>&1 ||
    { echo "native demo failed:"; cat "$work/native.log"; status=1; }
"$here/../../cmake/wine-run.sh" "$windows" "$@" --out "$work/windows" >"$work/windows.log" 2>&1 ||
    { echo "Windows demo failed:"; cat "$work/windows.log"; status=1; }

compared=0 differ=0
names=$({ ls "$work/native"; ls "$work/windows"; } 2>/dev/null | grep '\.png$' | sort -u)
for name in $names; do
    compared=$((compared + 1))
    if ! "$compare" "$work/native/$name" "$work/windows/$name" >/dev/null 2>&1; then
        differ=$((differ + 1))
        echo "differs: $name"
    fi
done
# Equal pictures prove nothing if the game shows the same picture all along.
distinct=$(for f in "$work"/native/*.png; do [ -f "$f" ] && cksum <"$f"; done | sort -u | wc -l)
if [ "$compared" -gt 1 ] && [ "$distinct" -lt 2 ]; then
    echo "the native pictures are all alike: nothing moved"
    status=1
fi
echo "demo pictures: $compared compared, $differ differ"
[ "$status" -eq 0 ] && [ "$compared" -gt 0 ] && [ "$differ" -eq 0 ]
