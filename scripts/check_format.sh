#!/usr/bin/env bash
# Fails when lines changed since the first parent of HEAD (and in the working
# tree) are not formatted as .clang-format says. Untouched code is not
# checked. Skipped, with a note, without git history or clang-format.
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

out=$("$driver" --binary "$(command -v "$formatter")" --style file --extensions cpp,h --diff "$base" || true)
if printf '%s\n' "$out" | grep -q '^diff '; then
    printf '%s\n' "$out"
    echo "check_format: the changed lines above are not formatted (fix with: $driver --binary $formatter $base)"
    exit 1
fi
echo "check_format: changed lines are formatted"
