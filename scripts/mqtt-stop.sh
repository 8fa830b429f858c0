#!/bin/sh
# Stops the broker that mqtt-start.sh started in the folder given as $1.
set -u
dir=${1:?usage: mqtt-stop.sh DIR}
[ -f "$dir/mosquitto.pid" ] || exit 0
pid=$(cat "$dir/mosquitto.pid")
kill -TERM "$pid" 2>/dev/null
i=0
while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 50 ]; do
    i=$((i + 1))
    sleep 0.1
done
kill -KILL "$pid" 2>/dev/null
rm -f "$dir/mosquitto.pid"
exit 0
