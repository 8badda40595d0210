#!/usr/bin/env bash
# Fuzzes the script interpreter, the file readers and the fiscal register's
# answer reading with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer for SECONDS in total
# (default 600), shared between the targets. Not part of the ordinary build
# or of the tests: run it by hand or from a scheduled job.
#
# Usage: tools/fuzz.sh [SECONDS]
# Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (default 3).
# A finding stops the run with a non-zero exit; the input that caused it is
# left in $FUZZ_BUILD_DIR/fuzz-artifacts/ (add it to tools/fuzz/corpus/ or to
# a test once mended).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
jobs=${FUZZ_JOBS:-3}

# Optional packages, needed only here: clang and its libFuzzer and sanitizer
# runtimes (Debian 12 ships them as version 14).
source "$here/scripts/install_packages.sh"
install_missing clang-14 libclang-rt-14-dev

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DKORVEL_FUZZ=ON >/dev/null
targets=(fuzz_script fuzz_readers fuzz_statements fuzz_fiscal_reply fuzz_receipt_xml fuzz_bank_statements
    fuzz_book_purchases)
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

per=$((seconds / ${#targets[@]}))
[ "$per" -lt 1 ] && per=1
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
status=0
for target in "${targets[@]}"; do
    seeds=$here/tools/fuzz/corpus/${target#fuzz_}
    corpus=$build/fuzz-corpus/${target#fuzz_}
    mkdir -p "$corpus"
    dict=()
    [ -f "$here/tools/fuzz/${target#fuzz_}.dict" ] && dict=(-dict="$here/tools/fuzz/${target#fuzz_}.dict")
    echo "== $target for $per s"
    if ! "$build/bin/$target" "${dict[@]}" -max_total_time="$per" -timeout=60 -rss_limit_mb=2560 -malloc_limit_mb=1024 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" "$seeds"; then
        echo "$target: finding, see $artifacts" >&2
        status=1
    fi
done
exit $status
