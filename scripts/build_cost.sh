#!/usr/bin/env bash
# Prints what a clean build and the test suite cost, as CI meets them: a fresh
# clone of HEAD built with an empty compiler cache on CORES cores (2 unless
# given), then the whole suite on the same cores, then a second clone of the
# same commit in another folder built with the cache the first one filled.
# Not part of the tests: it takes most of an hour on two cores.
# Usage: scripts/build_cost.sh [CORES]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cores=${1:-2}
cpus=$(seq -s, 0 $((cores - 1)))
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache"
export QT_QPA_PLATFORM=offscreen

# Seconds a command takes on the chosen cores; its output goes to a log.
timed() {
    local log=$1
    shift
    local start end
    start=$(date +%s.%N)
    taskset -c "$cpus" "$@" >"$log" 2>&1 || { tail -40 "$log"; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

git clone -q "$here" "$work/first"
git clone -q "$here" "$work/second"
build_first=$(timed "$work/first-build.log" bash "$work/first/scripts/setup.sh" "$work/first/build")
tests=$(timed "$work/first-tests.log" ctest --test-dir "$work/first/build" -j "$cores" --timeout 600)
ccache -z >/dev/null
build_second=$(timed "$work/second-build.log" bash "$work/second/scripts/setup.sh" "$work/second/build")

printf 'cores: %s\n' "$cores"
printf 'clean build, empty cache: %.0f s\n' "$build_first"
printf 'test suite: %.0f s (%s)\n' "$tests" "$(grep -E 'tests passed' "$work/first-tests.log")"
printf 'second clone, same cache: %.0f s\n' "$build_second"
ccache -s | grep -Ei 'hits|misses|uncacheable' | sed 's/^/  /'
