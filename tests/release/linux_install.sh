#!/usr/bin/env bash
# The Linux install, as docs/developing.md describes it: the plug-in built on the
# Win32 stand-in, the stand-in and its two headers, and the documents; nothing
# else. The installed plug-in finds the stand-in beside it, loads, and exports
# TARNPluginMain alone.
# Usage: linux_install.sh BUILD_DIR WORKDIR
set -uo pipefail
build=$1 work=$2
rm -rf "$work"
status=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}
cmake --install "$build" --prefix "$work" >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
expected="include/spritesurface/win32_subset.h
include/spritesurface/win32sub_control.h
lib/libspritesurface.so
lib/libwin32sub.so
share/doc/spritesurface/CHANGELOG.md
share/doc/spritesurface/LICENSE
share/doc/spritesurface/docs/demo-overlay.png
share/doc/spritesurface/docs/demo.png
share/doc/spritesurface/docs/user-guide.md"
installed=$(cd "$work" && find . -type f | sed 's|^\./||' | sort)
check "the install holds the files the document lists" test "$installed" = "$expected"
[ "$installed" = "$expected" ] || diff <(echo "$expected") <(echo "$installed")
check "the plug-in finds the stand-in beside it" \
    bash -c "ldd '$work/lib/libspritesurface.so' | grep -q '$work/lib/libwin32sub.so'"
check "the plug-in loads" python3 -c "import ctypes, sys; ctypes.CDLL(sys.argv[1]).TARNPluginMain" \
    "$work/lib/libspritesurface.so"
exports=$(nm -D --defined-only "$work/lib/libspritesurface.so" | awk '$2 ~ /^[TtWwiI]$/ {print $3}')
check "it exports TARNPluginMain alone" test "$exports" = TARNPluginMain
exit $status
