#!/usr/bin/env bash
# Starts a virtual X display with the openbox window manager on a free display number, and
# prints the variable the tests read:
#   eval "$(scripts/x-start.sh DIR)"
# scripts/x-stop.sh DIR stops both.
set -euo pipefail

dir=${1:?usage: x-start.sh STATE-DIR}

# The server and its window manager stay off the caller's session bus, and start none of their
# own through the new display.
export DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

waitFor() {
    local what=$1 tries=$2
    shift 2
    for ((i = 0; i < tries; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    echo "x-start.sh: $what did not happen in time; see $dir" >&2
    return 1
}

# The server picks a free display itself and writes its number once it takes connections.
# -retro gives a patterned root, so that what a shaped window leaves unpainted shows.
rm -f "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -retro -noreset \
    3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
echo $! >"$dir/xvfb.pid"
displayKnown() { [[ $(wc -l <"$dir/display") -ge 1 ]]; }
waitFor "the X server start" 100 displayKnown
display=:$(head -n 1 "$dir/display")
export DISPLAY=$display
displayUp() { xdpyinfo >/dev/null 2>&1; }
waitFor "the X display $display" 100 displayUp

# Without a window manager clicks do not move the focus and windows cannot be activated.
openbox --sm-disable </dev/null >"$dir/openbox.log" 2>&1 &
echo $! >"$dir/openbox.pid"
windowManagerReady() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
waitFor "the window manager start" 100 windowManagerReady

echo "export DISPLAY=$display"
