#!/usr/bin/env bash
# The Windows builds without the cross compiler: configuring stops at once with
# the apt-get line that installs it, the same line the README prints beside the
# release command, and not with CMake's own "not found in the PATH".
# Usage: without_cross_compiler.sh CMAKE WORKDIR
set -uo pipefail
cmake_program=$1 work=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/bin"
# A PATH with CMake and Ninja only.
ln -s "$(command -v "$cmake_program")" "$work/bin/cmake"
ln -s "$(command -v ninja)" "$work/bin/ninja"
PATH=$work/bin cmake -S "$root" -B "$work/build" -G Ninja --toolchain "$root/cmake/mingw-i686.cmake" \
    -DBUILD_TESTING=OFF -DSPRITESURFACE_DEMO=OFF >"$work/configure.log" 2>&1
code=$?
cat "$work/configure.log"
status=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}
line=$(grep -oE 'apt-get install [^"]*g\+\+-mingw-w64-i686' "$work/configure.log" | head -n 1)
check "configuring fails" test "$code" -ne 0
check "the missing compiler is named" grep -q 'i686-w64-mingw32-gcc-posix is not on the PATH' "$work/configure.log"
check "the apt-get line is given" test -n "$line"
check "not CMake's own message" bash -c "! grep -q 'is not a full path' '$work/configure.log'"
check "the README prints the same line" grep -qF -- "$line" "$root/README.md"
exit $status
