#!/bin/sh
# Runs the GDI cases natively and, built for Windows, under Wine, and compares
# the two outputs case by case. Usage: compare.sh NATIVE_EXE WINDOWS_EXE
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 NATIVE_EXE WINDOWS_EXE" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../cmake/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$1" > "$work/native.txt"; then
    echo "differential: the native program failed" >&2
    exit 2
fi
if ! "$wine_run" "$2" 2>/dev/null | tr -d '\r' > "$work/windows.txt"; then
    echo "differential: the Windows program failed under Wine" >&2
    exit 2
fi

# Each line is "name: result"; cases are matched by name.
awk -v native="$work/native.txt" -v windows="$work/windows.txt" '
    function split_line(line, parts,   at) {
        at = index(line, ": ")
        if (at == 0) { parts[1] = line; parts[2] = ""; return }
        parts[1] = substr(line, 1, at - 1); parts[2] = substr(line, at + 2)
    }
    BEGIN {
        while ((getline line < windows) > 0) { split_line(line, p); seen[p[1]] = 1; result[p[1]] = p[2] }
        cases = 0; differ = 0
        while ((getline line < native) > 0) {
            split_line(line, p); cases++
            if (!(p[1] in seen)) {
                differ++; printf "only native: %s\n", p[1]
            } else {
                if (result[p[1]] != p[2]) {
                    differ++
                    printf "differs: %s\n  native:  %s\n  windows: %s\n", p[1], p[2], result[p[1]]
                }
                delete seen[p[1]]
            }
        }
        for (name in seen) { cases++; differ++; printf "only windows: %s\n", name }
        printf "differential: %d cases, %d differ\n", cases, differ
        exit differ == 0 ? 0 : 1
    }'
