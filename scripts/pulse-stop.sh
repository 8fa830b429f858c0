#!/bin/sh
# Stop the server that pulse-start.sh started in the folder given as $1.
set -u
dir=${1:?usage: pulse-stop.sh DIR}
[ -f "$dir/pulse.pid" ] || exit 0
pid=$(cat "$dir/pulse.pid")
kill -CONT "$pid" 2>/dev/null
kill -TERM "$pid" 2>/dev/null
i=0
while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 50 ]; do
    i=$((i + 1))
    sleep 0.1
done
kill -KILL "$pid" 2>/dev/null
rm -f "$dir/pulse.pid"
exit 0
