#!/bin/sh
# Stops the process whose number the file given as $1 holds, as the service scripts' stop
# scripts do: woken if a test stopped it, asked to end, ended after five seconds; the file goes.
set -u
file=${1:?usage: stop-pidfile.sh PID-FILE}
[ -f "$file" ] || exit 0
pid=$(cat "$file")
kill -CONT "$pid" 2>/dev/null
kill -TERM "$pid" 2>/dev/null
i=0
while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 50 ]; do
    i=$((i + 1))
    sleep 0.1
done
kill -KILL "$pid" 2>/dev/null
rm -f "$file"
exit 0
