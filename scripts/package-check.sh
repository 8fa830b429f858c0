#!/usr/bin/env bash
# Builds the Debian package in a configured build folder and checks it: unpacks it into a
# scratch folder, runs the unpacked program, validates the desktop entry and the AppStream
# metadata and asks lintian. Prints one line "PASS name" or "FAIL name" per check (with the
# output of a failed one below it) and exits non-zero when a check failed.
#   bash scripts/package-check.sh [BUILD-DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
bad=0

step() {
    local name=$1
    shift
    if "$@" >"$scratch/log" 2>&1; then
        echo "PASS $name"
    else
        echo "FAIL $name"
        sed 's/^/    /' "$scratch/log"
        bad=1
    fi
}

rm -f "$build"/kelvor-console_*.deb
step "package builds" cmake --build "$build" --target package
deb=$(find "$build" -maxdepth 1 -name 'kelvor-console_*.deb' | head -n 1)
if [[ -z $deb ]]; then
    echo "FAIL package file is there"
    exit 1
fi
version=$(dpkg-deb -f "$deb" Version)
unpacked=$scratch/root

reportsVersion() {
    local program=$1 said
    said=$("$program" --version) || return 1
    [[ $said == "kelvor-console $version" ]] ||
        { echo "says '$said', the package is $version"; return 1; }
}
releaseListed() {
    grep -F "<release version=\"$version\"" "$unpacked"/usr/share/metainfo/*.metainfo.xml ||
        { echo "no release entry for $version"; return 1; }
}
manualPage() {
    local page=$unpacked/usr/share/man/man6/kelvor-console.6.gz
    gzip -t "$page" && [[ -z $(gzip -dc "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 \
        man --warnings -E UTF-8 -l - 2>&1 >/dev/null) ]]
}
# Debian's hardening flags and a stripped program: bound at once (-z now), read-only relocations
# (-z relro), fortified library calls, no symbol table or debug sections.
hardened() {
    local program=$unpacked/usr/games/kelvor-console dynamic headers symbols sections
    # Read whole before matching: grep -q would end the pipe early, which pipefail reports.
    dynamic=$(readelf -dW "$program") && headers=$(readelf -lW "$program") &&
        symbols=$(readelf -W --dyn-syms "$program") && sections=$(readelf -SW "$program") ||
        return 1
    grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || { echo "not bound at once"; return 1; }
    grep -q GNU_RELRO <<<"$headers" || { echo "no read-only relocations"; return 1; }
    grep -q '__[a-z_]*_chk@' <<<"$symbols" || { echo "no fortified calls"; return 1; }
    ! grep -Eq '\.debug_|\.symtab' <<<"$sections" || { echo "not stripped"; return 1; }
}

# The program as it ships, optimised: every panel open with the light show and the dials
# running, until SIGTERM ends it in order and it saves the panels' places, all six shown.
runsTheConsole() {
    local home=$scratch/home pid status=0 places
    mkdir -p "$home"
    HOME=$home XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=offscreen \
        DBUS_SESSION_BUS_ADDRESS=disabled: "$unpacked/usr/games/kelvor-console" \
        --show all --lights --circles cw,ccw --remember &
    pid=$!
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || status=$?
        echo "ended by itself after less than 2 s, status $status"
        return 1
    fi
    kill -TERM "$pid"
    wait "$pid" || status=$?
    ((status == 0)) || { echo "ended with status $status on SIGTERM"; return 1; }
    places=$home/config/kelvor-console/places.conf
    [[ $(grep -c '^Shown=true$' "$places") == 6 ]] || { echo "places saved:"; cat "$places"; return 1; }
}

step "package unpacks" dpkg-deb -x "$deb" "$unpacked"
step "unpacked program reports the package's version" \
    reportsVersion "$unpacked/usr/games/kelvor-console"
step "link in /usr/bin reaches the program" reportsVersion "$unpacked/usr/bin/kelvor-console"
step "program is hardened and stripped" hardened
step "shipped program runs the whole console and ends in order on SIGTERM" runsTheConsole
step "desktop entry validates" \
    desktop-file-validate "$unpacked/usr/share/applications/kelvor-console.desktop"
step "AppStream metadata validates" \
    appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
step "AppStream lists this release" releaseListed
step "manual page is compressed and renders without warnings" manualPage
step "lintian finds no error" lintian --fail-on error "$deb"
exit "$bad"
