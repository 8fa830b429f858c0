#!/usr/bin/env bash
# Installs, with apt-get on Debian 12, what this machine lacks of what the program needs:
#   install-deps.sh          what building and running the program need
#   install-deps.sh --tests  that, and what the suites, the benchmarks and the package checks need
# Quiet when nothing is missing. Run as root, or as a user who may use sudo.
set -euo pipefail

# Building and running.
packages=(
    build-essential cmake ninja-build pkg-config
    # the Debian package: its library dependencies are read from the program
    dpkg-dev file
    qt6-base-dev qt6-base-dev-tools libsndfile1-dev libpulse-dev libcups2-dev
    # X: the window calls, and the screen saver held off on stage
    libxcb1-dev libxcb-screensaver0-dev
    # show control speaks OSC through liblo, MQTT through libmosquitto
    liblo-dev libmosquitto-dev
    # the operator's browser tab: Qt's HTTP server and WebSockets
    qt6-httpserver-dev qt6-websockets-dev
    # the program at run time: X and offscreen platforms, GL drivers, a font
    qt6-qpa-plugins libgl1-mesa-dri fonts-dejavu-core
    # the sound the --help example plays as the hum
    sound-theme-freedesktop
)

if [[ ${1:-} == --tests ]]; then
    packages+=(
        binutils clang-format
        # the pointer checks of the stage read XFixes; the soak benchmark counts X resources
        libxfixes-dev libxcb-res0-dev
        # the sanitizer build and fuzzing: clang with the libFuzzer and sanitizer runtimes
        clang libclang-rt-14-dev
        # the test builds link with lld
        lld
        # the Debian package's checks
        lintian desktop-file-utils appstream man-db
        # services the tests start, and the tools that drive and check them
        xvfb openbox xdotool x11-utils imagemagick procps
        cups cups-client printer-driver-cups-pdf poppler-utils
        pulseaudio pulseaudio-utils
        # what every desktop has: a session bus that programs launch through the X display. The
        # tests must pass with it installed, so CI has it too.
        dbus-x11
        # a private bus for the stage's screen-saver case
        dbus-daemon
        # the other window managers the desktop suites run under, and OSC's command-line peers
        xfwm4 mutter liblo-tools
    # a show-control client nobody here wrote: Pure Data, run as a batch patch; memcheck for
    # what liblo reads on the console's behalf
    puredata-core valgrind python3
    # the reply test's two network namespaces, and the HTTP client that asks for the browser
    # tab from the second one
    iproute2 util-linux curl
        # an MQTT broker for the MQTT suites, with its command-line clients; openssl makes
        # the broker's test certificates
        mosquitto mosquitto-clients openssl
        # a Wayland desktop: Qt's Wayland plug-in, and a compositor that runs without a screen
        qt6-wayland weston
        # the browser suite: Chromium without a screen, driven over its DevTools protocol
        chromium
    )
elif [[ $# -gt 0 ]]; then
    echo "usage: install-deps.sh [--tests]" >&2
    exit 2
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
((${#missing[@]} == 0)) && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
echo "install-deps.sh: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >&2
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
