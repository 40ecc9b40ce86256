#!/usr/bin/env bash
# Checks what the release workflow made: the zip holds the DLL, the licence, the
# changelog and the guide with every picture it shows, and the guide holds no
# developer instruction; the DLL is under 600 KB,
# stripped, has a version resource with the project's version and needs only
# system DLLs; and, taken out of the zip, it passes the Windows integration tests
# and a demo game under Wine, beside the test build's programs.
# Usage: check_release.sh RELEASE_BUILD_DIR WIN32_TEST_BIN_DIR
# Ends with "release: N checks and cases passed"; status 0 only when all pass.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 RELEASE_BUILD_DIR WIN32_TEST_BIN_DIR" >&2
    exit 2
fi
release=$1 testbin=$2
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=(.*)$/\1/p' "$release/CMakeCache.txt")
zip=$release/package/spritesurface-$version-win32.zip
checks=0
fail() { echo "release: $*"; exit 1; }

[ -f "$zip" ] || fail "no $zip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
top=$work/spritesurface-$version-win32
for file in spritesurface.dll LICENSE CHANGELOG.md docs/user-guide.md; do
    [ -f "$top/$file" ] || fail "the zip lacks $file"
    checks=$((checks + 1))
done
# Every picture the guide shows, beside it.
for picture in $(grep -oE '\]\([^)]+\.png\)' "$top/docs/user-guide.md" | sed -E 's/^\]\((.*)\)$/\1/'); do
    [ -f "$top/docs/$picture" ] || fail "the zip lacks docs/$picture, which the guide shows"
    checks=$((checks + 1))
done
# The guide is the host programmer's: building, presets, scripts and Debian
# packages are in the source tree's docs/developing.md.
developer=$(grep -nE 'scripts/|cmake|--preset|ctest|apt-get|Debian|build/|googletest|ninja' "$top/docs/user-guide.md" || true)
[ -z "$developer" ] || fail "the zip's guide holds developer instructions: $developer"
[ ! -e "$top/docs/developing.md" ] || fail "the zip holds docs/developing.md"
checks=$((checks + 2))
dll=$top/spritesurface.dll
size=$(stat -c %s "$dll")
echo "spritesurface.dll: $size bytes"
[ "$size" -lt 614400 ] || fail "the DLL is $size bytes, not under 600 KB"
checks=$((checks + 1))
headers=$(i686-w64-mingw32-objdump -p "$dll")
grep -q '\.rsrc' <<<"$headers" || fail "the DLL has no resource section"
# The version resource's strings are UTF-16: each key is followed by its value.
fields=$(strings -el "$dll" | grep -A1 -xE 'FileVersion|ProductVersion' | grep -vxE 'FileVersion|ProductVersion|--')
[ "$(sort -u <<<"$fields")" = "$version" ] || fail "version resource says '$fields', not $version"
checks=$((checks + 1))
others=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | grep -vxE 'gdi32.dll|user32.dll|kernel32.dll|msvcrt.dll' || true)
[ -z "$others" ] || fail "the DLL needs $others"
checks=$((checks + 1))
! i686-w64-mingw32-objdump -h "$dll" | grep -q '\.debug_info' || fail "the DLL is not stripped"
checks=$((checks + 1))

# The test build's programs with the release DLL beside them.
cp "$testbin/integration_tests.exe" "$testbin/demo.exe" "$top/"
set +e
(cd "$top" && "$here/../../cmake/wine-run.sh" ./integration_tests.exe --gtest_brief=1) >"$work/integration.log" 2>&1
status=$?
set -e
tr -d '\r' <"$work/integration.log" | grep -E '^\[  (PASSED|FAILED)  \]' || true
[ "$status" -eq 0 ] || { tr -d '\r' <"$work/integration.log" | tail -n 30; fail "integration tests failed with the release DLL"; }
cases=$(tr -d '\r' <"$work/integration.log" | sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p')
checks=$((checks + ${cases:-0}))
(cd "$top" && "$here/../../cmake/wine-run.sh" ./demo.exe --frames 120 --out demo) >"$work/demo.log" 2>&1 ||
    { tr -d '\r' <"$work/demo.log" | tail -n 20; fail "the demo failed with the release DLL"; }
tr -d '\r' <"$work/demo.log" | tail -n 2
checks=$((checks + 1))
echo "release: $checks checks and cases passed"
