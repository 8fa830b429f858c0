#!/usr/bin/env bash
# The whole test suite: installs what is missing; builds the plain build (gcc) and the Debian
# package from it, and one clang build that carries AddressSanitizer and UndefinedBehaviorSanitizer
# for the suites and libFuzzer for the fuzz targets; checks the package; starts a private X
# display, sound server and print queue; runs every suite in both builds and the fuzzers; and
# ends with one line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS
jobs=2

bash scripts/install-deps.sh

passed=0
failed=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-test.XXXXXX")
timings=$scratch/timings
# The step times are shown however the run ends, and before the last line when it ends well.
timingsShown=false
showTimings() {
    $timingsShown && return 0
    timingsShown=true
    echo "test.sh: took $((SECONDS - started)) s" >&2
    cat "$timings" >&2 2>/dev/null || true
}
trap 'showTimings; rm -rf "$scratch"' EXIT

# Runs a step and notes its wall and CPU time (user + system, children included): the CPU
# time is the fair figure when other work shares the machine.
timed() {
    local label=$1 rc=0
    shift
    local TIMEFORMAT="%R %U %S"
    { time "$@" 2>&3 3>&-; } 3>&2 2>"$timings.step" || rc=$?
    awk -v label="$label" '{ printf "%-26s %7.1f s wall %7.1f s CPU\n", label, $1, $2 + $3 }' \
        "$timings.step" >>"$timings"
    return "$rc"
}

configure() {
    local dir=$1
    shift
    mkdir -p "$dir"
    cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log" >&2; return 1; }
}

# Both builds precompile the Qt and standard headers (KELVOR_PCH), which halves their CPU time;
# scripts/run.sh and a plain cmake build go without, so a missing #include still shows there.
# Debug information is kept to what a backtrace needs (functions and lines): full information
# cost about a third of the compile time, and nobody steps through a test run in a debugger.
# Both link with lld, which links each suite in a quarter of the default linker's time.
timed "configure plain" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_E2E=ON \
    -DKELVOR_PCH=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
timed "build plain (gcc)" cmake --build build -j"$jobs"

# The sanitizer build also builds the libFuzzer targets (fuzz/ with KELVOR_FUZZ), which need
# clang.
sanitizer=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DKELVOR_SANITIZE=ON
    -DKELVOR_E2E=ON -DKELVOR_PCH=ON -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
[[ -f fuzz/CMakeLists.txt ]] && sanitizer+=(-DKELVOR_FUZZ=ON)
# A folder configured for another compiler cannot switch in place.
if [[ -f build-asan/CMakeCache.txt ]] &&
    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
    rm -rf build-asan
fi
timed "configure sanitizer" configure build-asan "${sanitizer[@]}"
timed "build sanitizer (clang)" cmake --build build-asan -j"$jobs"

# The package is made from the plain build; each of its checks counts as one test.
packageChecks() {
    local log=$timings.package
    bash scripts/package-check.sh build | tee "$log" || true
    # grep -c prints 0 but fails when nothing matches.
    passed=$((passed + $(grep -c '^PASS ' "$log" || true)))
    failed=$((failed + $(grep -c '^FAIL ' "$log" || true)))
}
timed "package and its checks" packageChecks

services=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-services.XXXXXX")
stopServices() {
    bash scripts/cups-stop.sh "$services/cups" || true
    bash scripts/pulse-stop.sh "$services/pulse" || true
    bash scripts/x-stop.sh "$services/x" || true
    showTimings
    rm -rf "$services" "$scratch"
}
trap stopServices EXIT
trap 'exit 130' INT TERM

# The start scripts print assignments; -a exports them whether or not they say "export".
set -a
eval "$(bash scripts/x-start.sh "$services/x")"
eval "$(bash scripts/pulse-start.sh "$services/pulse")"
eval "$(bash scripts/cups-start.sh "$services/cups")"
set +a
mkdir -m 700 "$services/runtime"
export XDG_RUNTIME_DIR=$services/runtime
export KELVOR_REQUIRE_SERVICES=1

runSuites() {
    local dir=$1
    shift
    local log=$services/ctest.log rc=0
    echo "== ctest in $dir" >&2
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$log" || rc=$?
    # "95% tests passed, 1 tests failed out of 20"
    local summary
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [[ -n $summary ]]; then
        local bad total
        bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
        total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$summary")
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    elif ((rc != 0)); then
        failed=$((failed + 1))
    fi
}

timed "suites in build" runSuites build
# The fuzz tests (label "fuzz") run here too, beside the suites.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timed "suites in build-asan" runSuites build-asan

showTimings
echo "$passed passed, $failed failed"
((failed == 0))
