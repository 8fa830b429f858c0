#!/usr/bin/env bash
# Runs every libFuzzer target for at least RUNS executions (1,000,000 unless given), one at a
# time, from its committed seeds, and prints each target's executions, coverage and findings.
#   scripts/fuzz-long.sh [BUILD-DIR] [RUNS] [TARGET...]
# BUILD-DIR is a clang build configured with -DKELVOR_FUZZ=ON (default build-fuzz); the targets
# are built there first. New inputs collect in BUILD-DIR/fuzz/long-corpus/<target>; crashes
# are written to BUILD-DIR/fuzz/findings/.
set -uo pipefail
export LC_ALL=C

build=${1:-build-fuzz}
runs=${2:-1000000}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(versionrecord elfsection icon settings)
if (($# > 2)); then
    targets=("${@:3}")
fi

if [[ ! -f $build/CMakeCache.txt ]]; then
    echo "fuzz-long.sh: $build is not configured; configure it with clang and -DKELVOR_FUZZ=ON" >&2
    exit 2
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}" || exit 2

findings=$build/fuzz/findings
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
    corpus=$build/fuzz/long-corpus/$target
    mkdir -p "$corpus"
    options=(-runs="$runs" -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/$target-")
    if [[ -f $root/fuzz/$target.dict ]]; then
        options+=(-dict="$root/fuzz/$target.dict")
    fi
    log=$build/fuzz/long-$target.log
    start=$SECONDS
    # A small quarantine keeps the allocator on warm pages: on this kind of machine the page
    # faults of a large one cost half the speed.
    ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=4:max_malloc_fill_size=0 "$build/fuzz/fuzz_$target" "${options[@]}" \
        "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1
    result=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -E '^#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)' "$log" | tail -1 |
        grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*')
    printf '%-14s executions %-9s %s  %ds  exit %d\n' "$target" "${executions:-?}" \
        "${coverage:-?}" $((SECONDS - start)) "$result"
    if ((result != 0)); then
        status=1
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" | sed "s/^/    $target: /"
    fi
done
exit $status
