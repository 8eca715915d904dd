#!/usr/bin/env bash
# Runs the configuration fuzzer (built by scripts/build.sh in build/sanitized) over the
# seed corpus of tests/fuzz/corpus. Without --runs it runs long: 10 million executions
# spread over --jobs processes. New inputs go to a scratch folder; a fault leaves its
# input there as crash-* (add it to the corpus once the fault is fixed).
#
# Usage: fuzz.sh [--runs N] [--jobs N] [--fuzzer PATH] [--out FOLDER] [-- libFuzzer options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzzer=$root/build/sanitized/tests/fuzz/config_fuzzer
runs=10000000
jobs=1
out=""
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --fuzzer) fuzzer=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "unknown option $1"; exit 2 ;;
    esac
done
if [ -z "$out" ]; then
    out=$(mktemp -d /tmp/orvane-fuzz-XXXXXX)
    trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out/corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
options=(-max_len=4096 -timeout=10 -print_final_stats=1 -artifact_prefix="$out/")
if [ "$jobs" -gt 1 ]; then
    # Twice as many jobs as processes, each with its share of the executions, so that a
    # job ended by a fault leaves the others' share to run; their logs (fuzz-N.log) stay
    # in $out.
    cd "$out"
    "$fuzzer" "${options[@]}" -jobs=$((2 * jobs)) -workers="$jobs" -runs=$((runs / (2 * jobs))) "$@" \
        "$out/corpus" "$root/tests/fuzz/corpus"
else
    "$fuzzer" "${options[@]}" -seed=1 -runs="$runs" "$@" "$out/corpus" "$root/tests/fuzz/corpus"
fi
