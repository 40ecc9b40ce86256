# Installs the Debian packages a command needs: with apt-get when run as root,
# otherwise by printing the exact apt-get line and failing.
# Usage: ensure_packages PACKAGE... (names may carry :i386)

ensure_packages() {
    local missing=() pkg need_i386=0
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
            [[ "$pkg" == *:i386 ]] && need_i386=1
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local line="apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. As root, run:" >&2
        [ $need_i386 -eq 1 ] && echo "  dpkg --add-architecture i386 && apt-get update" >&2
        echo "  $line" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive $line -q
}

# Packages of the demo's headless game: the plug-in, the stand-in host (libpng for
# its pictures) and the demo, without the tests; its window needs libx11-dev too.
DEMO_PACKAGES=(cmake ninja-build g++ libpng-dev)
# Packages of the everyday native build and its tests: GoogleTest built (for
# x86-64) and as sources (for the other builds), libpng for the stand-in host's
# pictures, X11 and Xvfb for the demo's window and its screenshot test.
NATIVE_PACKAGES=(cmake ninja-build g++ googletest libgtest-dev libpng-dev libx11-dev xvfb)
# 32-bit Linux (with its libpng), the Windows cross build (with zlib for the
# stand-in host's pictures) and Wine to run its tests.
CROSS_PACKAGES=(g++-multilib libpng-dev:i386 g++-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386)
