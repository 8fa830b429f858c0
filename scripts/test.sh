#!/usr/bin/env bash
# The whole test suite: installs what is missing; builds the plain build (gcc) with the Debian
# package, the tools and the benchmarks, and one clang build that carries AddressSanitizer and
# UndefinedBehaviorSanitizer for the suites and libFuzzer for the fuzz targets; starts a
# private X display, sound server, print queue and MQTT broker; runs every suite once and the fuzzers;
# checks the package; and ends with one line "N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS
jobs=2

# Nothing the tests start may reach the caller's session bus, nor start one: with the desktop's
# dbus-x11, a program without a bus address launches one through the X display, and the two
# private sound servers then meet on it and the second refuses to start. An address that leads
# nowhere stops both.
export DBUS_SESSION_BUS_ADDRESS=disabled:

bash scripts/install-deps.sh --tests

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
    local TIMEFORMAT="%R %U %S" step=$timings.step.$BASHPID
    { time "$@" 2>&3 3>&-; } 3>&2 2>"$step" || rc=$?
    awk -v label="$label" '{ printf "%-26s %7.1f s wall %7.1f s CPU\n", label, $1, $2 + $3 }' \
        "$step" >>"$timings"
    rm -f "$step"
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
# scripts/check-without-pch.sh reads the sources without them, for a build that turns them off.
# Debug information is kept to what a backtrace needs (functions and lines): full information
# cost about a third of the compile time, and nobody steps through a test run in a debugger.
# Both link with lld, which links each suite in a quarter of the default linker's time.
#
# Every suite runs once, in the sanitizer build, where a fault in memory or undefined
# behaviour stops it. It also builds the libFuzzer targets (fuzz/ with KELVOR_FUZZ), which
# need clang. The tools and their artwork suite are left to the plain build: under the
# sanitizers the generator took 45 seconds to draw what it draws in 7.
sanitizer=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DKELVOR_SANITIZE=ON
    -DKELVOR_E2E=ON -DKELVOR_TOOLS=OFF -DKELVOR_PCH=ON -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
[[ -f fuzz/CMakeLists.txt ]] && sanitizer+=(-DKELVOR_FUZZ=ON)
# A folder configured for another compiler cannot switch in place.
if [[ -f build-asan/CMakeCache.txt ]] &&
    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
    rm -rf build-asan
fi
timed "configure sanitizer" configure build-asan "${sanitizer[@]}"
timed "build sanitizer (clang)" cmake --build build-asan -j"$jobs"

services=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-services.XXXXXX")
# A step that fails ends the run: suites still running in the background end with it.
stopTree() {
    local pid=$1 child
    for child in $(pgrep -P "$pid" || true); do
        stopTree "$child"
    done
    kill "$pid" 2>/dev/null || true
}
stopServices() {
    [[ -n ${suitesPid:-} ]] && stopTree "$suitesPid"
    bash scripts/mqtt-stop.sh "$services/mqtt" || true
    bash scripts/cups-stop.sh "$services/cups" || true
    bash scripts/pulse-stop.sh "$services/pulse" || true
    bash scripts/x-stop.sh "$services/x" || true
    showTimings
    rm -rf "$services" "$scratch"
}
trap stopServices EXIT
trap 'exit 130' INT TERM

# The start scripts print assignments; -a exports them whether or not they say "export". A
# script that fails stops the run: the suites must not go on against the caller's own display,
# sound server or printer.
startService() {
    local script=$1 dir=$2 assignments
    if ! assignments=$(bash "scripts/$script" "$dir"); then
        echo "test.sh: scripts/$script failed (see above); the suites need what it starts" >&2
        exit 1
    fi
    set -a
    eval "$assignments"
    set +a
}
startService x-start.sh "$services/x"
startService pulse-start.sh "$services/pulse"
startService cups-start.sh "$services/cups"
startService mqtt-start.sh "$services/mqtt"
mkdir -m 700 "$services/runtime"
export XDG_RUNTIME_DIR=$services/runtime
export KELVOR_REQUIRE_SERVICES=1

# Runs one build's suites into a log; the summary is counted once they have ended.
runSuites() {
    local dir=$1 log=$2
    echo "== ctest in $dir" >"$log"
    shift 2
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" >>"$log" 2>&1
}
countSuites() {
    local log=$1 rc=$2
    cat "$log"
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

# The suites spend most of their time waiting on the display, the sound server and timers,
# one after another, so the plain build runs beside them at low priority. The fuzz tests
# (label "fuzz") run among the suites.
asanLog=$scratch/ctest-build-asan.log
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timed "suites in build-asan" runSuites build-asan "$asanLog" &
suitesPid=$!

# The plain build is the program as it ships, with its package, the developer tools and the
# artwork suite that checks the generator, and the benchmarks, so that none stops compiling
# unseen. The artwork suite runs here, with the console under memcheck, which the sanitizer
# build cannot run. The package's checks run the shipped program. The unit suites are left to
# the sanitizer build: compiling them with gcc as well cost a quarter of the whole run's
# processor time, beside suites that wait on the display and the clock.
timed "configure plain" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVOR_PCH=ON -DKELVOR_BENCH=ON -DKELVOR_UNIT_SUITES=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
timed "build plain (gcc)" nice -n 10 cmake --build build -j"$jobs"

# The package is made from the plain build; each of its checks counts as one test.
packageChecks() {
    local log=$timings.package
    nice -n 10 bash scripts/package-check.sh build | tee "$log" || true
    # grep -c prints 0 but fails when nothing matches.
    passed=$((passed + $(grep -c '^PASS ' "$log" || true)))
    failed=$((failed + $(grep -c '^FAIL ' "$log" || true)))
}
timed "package and its checks" packageChecks

plainLog=$scratch/ctest-build.log
plainRc=0
timed "suites in build" runSuites build "$plainLog" -R '^(tst_artwork|osc_memcheck)$' || plainRc=$?

asanRc=0
wait "$suitesPid" || asanRc=$?
suitesPid=
countSuites "$asanLog" "$asanRc"
countSuites "$plainLog" "$plainRc"

# A bus started for the test display would be shared by whatever runs on it next.
busesOnTheDisplay() {
    local pid
    # pgrep takes a name of at most 15 characters, so each name on its own.
    for pid in $(pgrep -x dbus-launch || true) $(pgrep -x dbus-daemon || true); do
        # A process may end between the listing and the read.
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "DISPLAY=$DISPLAY"; then
            ps -o pid=,args= -p "$pid" || true
        fi
    done
}
strayBuses=$(busesOnTheDisplay)
if [[ -z $strayBuses ]]; then
    echo "PASS no session bus was started on the test display"
    passed=$((passed + 1))
else
    printf '%s\n' "$strayBuses"
    echo "FAIL a session bus was started on the test display"
    failed=$((failed + 1))
fi

showTimings
echo "$passed passed, $failed failed"
((failed == 0))
