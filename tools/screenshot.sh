#!/usr/bin/env bash
# Makes the README's picture: runs the program on a private X display with the openbox window
# manager, opens three panels, places them around the launcher, sets lamps and dots going and
# takes the screen, cropped to the windows.
#   bash tools/screenshot.sh [PROGRAM] [OUTPUT]
# PROGRAM defaults to build/kelvor-console, OUTPUT to docs/screenshot.png.
# Needs Xvfb, openbox, xdotool, x11-utils and imagemagick (scripts/install-deps.sh has them).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/kelvor-console}")
output=${2:-docs/screenshot.png}

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvor-screenshot.XXXXXX")
pids=()
cleanUp() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanUp EXIT

waitFor() {
    local what=$1
    shift
    for ((i = 0; i < 100; i++)); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    echo "screenshot.sh: $what did not happen in time" >&2
    return 1
}

# A plain black root, unlike the test display's pattern, so that the picture stays small.
startDisplay() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
        </dev/null >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    waitFor "the X server start" grep -q . "$work/display"
    export DISPLAY=:$(head -n 1 "$work/display")
    openbox --sm-disable </dev/null >"$work/openbox.log" 2>&1 &
    pids+=($!)
    waitFor "the window manager start" sh -c \
        "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
}

# A fresh settings folder: the picture must not depend on the user's stored sound file.
startProgram() {
    mkdir -p "$work/config" "$work/runtime"
    chmod 700 "$work/runtime"
    XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
        "$program" </dev/null >"$work/program.log" 2>&1 &
    pids+=($!)
    waitFor "the launcher" xdotool search --onlyvisible --name '^Main Console from a Vestrel KELVOR$'
    launcher=$(xdotool search --onlyvisible --name '^Main Console from a Vestrel KELVOR$' | head -n 1)
}

# Prints the client area's left, top, width and height in screen pixels.
clientGeometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^  Width/ {w = $NF} /^  Height/ {h = $NF} END {print x, y, w, h}'
}

click() {
    xdotool mousemove "$1" "$2" sleep 0.2 click "${3:-1}" sleep 0.3
}

# The launcher's buttons "One" to "Six" sit in one row below the menu bar, 52 pixels apart.
openPanel() {
    local number=$1 x y w h
    read -r x y w h < <(clientGeometry "$launcher")
    click $((x + 24 + 52 * (number - 1))) $((y + h - 16))
}

# Drags the panel named NAME by its top strip so that its top-left corner lands at X, Y.
placePanel() {
    local name=$1 toX=$2 toY=$3 window x y w h
    waitFor "panel $name" xdotool search --onlyvisible --name "^$name\$"
    window=$(xdotool search --onlyvisible --name "^$name\$" | head -n 1)
    read -r x y w h < <(clientGeometry "$window")
    xdotool mousemove $((x + 296)) $((y + 10)) sleep 0.2 mousedown 1 sleep 0.2
    for step in 1 2 3 4; do
        xdotool mousemove $((x + 296 + (toX - x) * step / 4)) $((y + 10 + (toY - y) * step / 4)) sleep 0.2
    done
    xdotool mouseup 1 sleep 0.3
    # Off the strip, so that its buttons hide again.
    xdotool mousemove $((toX + 296)) $((toY + 200)) sleep 0.3
}

startDisplay
startProgram
xdotool windowmove "$launcher" 480 10 sleep 0.5
openPanel 6
placePanel Six 20 110
openPanel 4
placePanel Four 666 110
openPanel 3
placePanel Three 343 480

# Simulation > Random Light Simulation, then the twin circles from Panel Four's menu.
read -r x y w h < <(clientGeometry "$launcher")
click $((x + 75)) $((y + 8))
click $((x + 75)) $((y + 30))
four=$(xdotool search --onlyvisible --name '^Four$' | head -n 1)
read -r x y w h < <(clientGeometry "$four")
click $((x + 292)) $((y + 212)) 3
click $((x + 292 + 40)) $((y + 212 + 12))
xdotool mousemove 1270 1010
sleep 4

mkdir -p "$(dirname "$output")"
import -window root -depth 8 "$work/screen.png"
convert "$work/screen.png" -crop 1260x860+10+0 +repage -strip -colors 64 "$output"
echo "screenshot.sh: wrote $output ($(stat -c %s "$output") bytes)" >&2
