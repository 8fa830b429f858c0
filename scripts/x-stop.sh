#!/usr/bin/env bash
# Stops the window manager and the X server that scripts/x-start.sh DIR started.
set -uo pipefail

dir=${1:?usage: x-stop.sh STATE-DIR}

# A zombie waiting for its parent to reap it counts as stopped.
alive() { [[ -n $(ps -o stat= -p "$1" 2>/dev/null | grep -v '^Z') ]]; }

stopProcess() {
    local pidFile=$1
    [[ -f $pidFile ]] || return 0
    local pid
    pid=$(cat "$pidFile")
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        alive "$pid" || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    rm -f "$pidFile"
}

stopProcess "$dir/openbox.pid"
stopProcess "$dir/xvfb.pid"
exit 0
