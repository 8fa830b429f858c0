#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds the plain and the sanitizer builds,
# starts a private X display, sound server and print queue, runs every suite in both builds,
# then the fuzzers, and ends with one line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS
jobs=2

bash scripts/install-deps.sh

configure() {
    local dir=$1
    shift
    mkdir -p "$dir"
    cmake -S . -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log" >&2; return 1; }
}
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_E2E=ON
cmake --build build -j"$jobs"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DKELVOR_SANITIZE=ON -DKELVOR_E2E=ON
cmake --build build-asan -j"$jobs"

# Fuzzing hook: the libFuzzer targets need clang and run as CTest tests labelled "fuzz"
# (fuzz/CMakeLists.txt sets how long). Only the fuzz folder is built there.
fuzz=false
if [[ -f fuzz/CMakeLists.txt ]] && command -v clang++ >/dev/null; then
    fuzz=true
    configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DKELVOR_FUZZ=ON
    cmake --build build-fuzz -j"$jobs" --target fuzz/all
fi

services=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-services.XXXXXX")
stopServices() {
    bash scripts/cups-stop.sh "$services/cups" || true
    bash scripts/pulse-stop.sh "$services/pulse" || true
    bash scripts/x-stop.sh "$services/x" || true
    rm -rf "$services"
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

passed=0
failed=0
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

runSuites build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    runSuites build-asan
if $fuzz; then
    runSuites build-fuzz -L fuzz
fi

echo "test.sh: took $((SECONDS - started)) s" >&2
echo "$passed passed, $failed failed"
((failed == 0))
