#!/usr/bin/env bash
# Removes the queue that scripts/cups-start.sh DIR made and stops the scheduler if it started it.
set -uo pipefail
export LC_ALL=C

dir=${1:?usage: cups-stop.sh STATE-DIR}
queue=$(cat "$dir/queue" 2>/dev/null)

# A zombie waiting for its parent to reap it counts as stopped.
alive() { [[ -n $(ps -o stat= -p "$1" 2>/dev/null | grep -v '^Z') ]]; }

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi

# Only a queue that the start script made here is removed.
if [[ -n $queue && $(lpstat -r 2>/dev/null) == "scheduler is running" ]]; then
    "${sudo[@]}" lpadmin -x "$queue" 2>/dev/null
    previous=$(cat "$dir/previous-default" 2>/dev/null)
    if [[ -n $previous && $previous != "$queue" ]]; then
        "${sudo[@]}" lpadmin -d "$previous" 2>/dev/null
    fi
    rm -f "$dir/queue"
fi
if [[ -f $dir/cups-pdf-conf ]]; then
    "${sudo[@]}" rm -f "$(cat "$dir/cups-pdf-conf")"
    rm -f "$dir/cups-pdf-conf"
fi

if [[ -f $dir/cupsd.pid ]]; then
    pid=$(cat "$dir/cupsd.pid")
    "${sudo[@]}" kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do
        alive "$pid" || break
        sleep 0.1
    done
    if alive "$pid"; then
        "${sudo[@]}" kill -KILL "$pid" 2>/dev/null
    fi
    rm -f "$dir/cupsd.pid"
fi
exit 0
