#!/bin/sh
# Start a private PulseAudio server with a null sink in the folder given as $1.
# Prints PULSE_SERVER=... on success; the server's pid is kept in $1/pulse.pid.
# Use: eval "$(scripts/pulse-start.sh "$dir")"; ...; scripts/pulse-stop.sh "$dir"
set -eu
dir=${1:?usage: pulse-start.sh DIR}
mkdir -p "$dir/home" "$dir/runtime" "$dir/config"
chmod 700 "$dir/runtime"
dir=$(cd "$dir" && pwd)

# The server stays off any session bus: with none given and an X display at hand, D-Bus would
# autolaunch one shared bus, and a second private server would stop there because the first
# already holds its name.
env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: \
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" \
    pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit=yes \
    --use-pid-file=no --disable-shm=yes -n \
    --load="module-null-sink sink_name=nullsink" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    >"$dir/pulse.log" 2>&1 </dev/null &
echo $! >"$dir/pulse.pid"

server="unix:$dir/native"
i=0
until PULSE_SERVER="$server" pactl info >/dev/null 2>&1; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$(cat "$dir/pulse.pid")" 2>/dev/null; then
        echo "pulse-start.sh: the server did not come up; see $dir/pulse.log" >&2
        exit 1
    fi
    sleep 0.1
done
PULSE_SERVER="$server" pactl set-default-sink nullsink
echo "PULSE_SERVER=$server"
echo "export PULSE_SERVER"
