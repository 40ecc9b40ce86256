#!/usr/bin/env bash
# Every command in scripts/ and the picture comparison tests/demo/compare_wine.sh
# answer --help with status 0, before building or installing anything, and print
# text of their own: no line of their code. Ends with "help: N scripts checked".
# Usage: tests/scripts/help.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
status=0 checked=0
for script in "$root"/scripts/* "$root/tests/demo/compare_wine.sh"; do
    [ -f "$script" ] || continue
    name=${script#"$root"/}
    out=$(cd "$root" && timeout 20 "$script" --help 2>&1)
    code=$?
    checked=$((checked + 1))
    if [ $code -ne 0 ] || [ -z "$out" ]; then
        echo "FAILED: $name --help: status $code"
        echo "$out" | head -n 5
        status=1
        continue
    fi
    # The script's lines of code, trimmed; comments and blank lines are not code.
    code_lines=$(sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//' "$script" | grep -vE '^(#|$)')
    while IFS= read -r line; do
        trimmed=$(sed -E 's/^[[:space:]]+//; s/[[:space:]]+$//' <<<"$line")
        [ -z "$trimmed" ] && continue
        if grep -qxF -- "$trimmed" <<<"$code_lines"; then
            echo "FAILED: $name --help prints its own code: $trimmed"
            status=1
        fi
    done <<<"$out"
done
echo "help: $checked scripts checked"
exit $status
