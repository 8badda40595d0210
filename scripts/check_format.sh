#!/usr/bin/env bash
# Fails when lines changed since the first parent of HEAD (and in the working
# tree) are not formatted as .clang-format says. Untouched code is not
# checked. Skipped, with a note, without git history or clang-format; a
# failing formatter or git fails the check (exit status 2).
# Usage: scripts/check_format.sh [base-commit]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

formatter=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
        formatter=$candidate
        break
    fi
done
driver=""
for candidate in git-clang-format-14 git-clang-format; do
    if command -v "$candidate" >/dev/null 2>&1; then
        driver=$candidate
        break
    fi
done
if [ -z "$formatter" ] || [ -z "$driver" ]; then
    echo "check_format: clang-format not installed, format check skipped"
    exit 0
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: no git history, format check skipped"
    exit 0
fi
base=${1:-HEAD^1}
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
    echo "check_format: no commit $base to compare with, format check skipped"
    exit 0
fi

# The driver answers 0 when nothing needs formatting and 1 after printing the
# diff; anything else (a stale git lock, a formatter that crashed) is a tool
# error, which must never pass for "formatted".
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
out=$("$driver" --binary "$(command -v "$formatter")" --style file --extensions cpp,h --diff "$base" 2>"$errors") ||
    status=$?
unformatted=false
if printf '%s\n' "$out" | grep -q '^diff '; then
    unformatted=true
fi
# A Python error inside the driver also ends with status 1, without a diff.
if [ "$status" -gt 1 ] || { [ "$status" -eq 1 ] && ! $unformatted; }; then
    printf '%s\n' "$out"
    cat "$errors" >&2
    echo "check_format: $driver failed (exit status $status); the format was not checked" >&2
    exit 2
fi
if $unformatted; then
    printf '%s\n' "$out"
    echo "check_format: the changed lines above are not formatted (fix with: $driver --binary $formatter $base)"
    exit 1
fi
echo "check_format: changed lines are formatted"
