#!/usr/bin/env bash
# The format check in a scratch repository: formatted changes pass, unformatted
# ones fail with their diff, and a tool that fails (a stale git lock, a
# formatter that crashes) fails the check loudly instead of passing for
# "formatted".
# Usage: check_format_errors.sh <path to scripts/check_format.sh>
set -u
check=$1
if ! command -v git-clang-format-14 >/dev/null 2>&1 && ! command -v git-clang-format >/dev/null 2>&1; then
    echo "git-clang-format not installed: nothing to check"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
mkdir -p "$repo/scripts" "$work/bin"
cp "$check" "$repo/scripts/check_format.sh"
printf 'BasedOnStyle: LLVM\nIndentWidth: 4\nBreakBeforeBraces: Allman\nAllowShortFunctionsOnASingleLine: None\n' > "$repo/.clang-format"
printf 'int f()\n{\n    return 1;\n}\n' > "$repo/a.cpp"
# A formatter that always fails, found first on the path.
printf '#!/bin/sh\necho "formatter crashed" >&2\nexit 3\n' > "$work/bin/clang-format-14"
chmod +x "$work/bin/clang-format-14"

git_() { git -C "$repo" -c user.email=check@localhost -c user.name=check "$@"; }
git_ init -q .
git_ add .
git_ commit -qm base
commit_change() {
    printf '%s' "$1" >> "$repo/a.cpp"
    git_ commit -qam change
}

failures=0
# name | change added to a.cpp | set-up | expected status | text the output must hold | text it must not hold
run_case() {
    local name=$1 change=$2 setup=$3 expected=$4 must=$5 mustNot=$6
    git_ reset -q --hard HEAD
    commit_change "$change"
    local path=$PATH
    case $setup in
    lock) touch "$repo/.git/index.lock" ;;
    crash) path="$work/bin:$PATH" ;;
    esac
    local out status
    out=$(cd "$repo" && PATH=$path bash scripts/check_format.sh 2>&1)
    status=$?
    rm -f "$repo/.git/index.lock"
    git_ reset -q --hard HEAD^
    if [ "$status" -ne "$expected" ] || ! grep -q -- "$must" <<<"$out" ||
        { [ -n "$mustNot" ] && grep -q -- "$mustNot" <<<"$out"; }; then
        echo "FAIL $name: status $status (expected $expected)"
        printf '%s\n' "$out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

run_case formatted $'int g()\n{\n    return 2;\n}\n' none 0 "changed lines are formatted" ""
run_case unformatted $'int   g( ) { return 2; }\n' none 1 "^+int g()" "changed lines are formatted"
run_case "stale git lock" $'int g()\n{\n    return 2;\n}\n' lock 2 "index.lock" "changed lines are formatted"
run_case "formatter crashes" $'int g()\n{\n    return 2;\n}\n' crash 2 "the format was not checked" \
    "changed lines are formatted"
[ "$failures" -eq 0 ]
