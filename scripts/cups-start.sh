#!/usr/bin/env bash
# Starts a CUPS scheduler (or uses the one already running) with a cups-pdf queue that
# writes its PDFs into DIR/out, and prints the variables the tests read:
#   eval "$(scripts/cups-start.sh DIR)"
# scripts/cups-stop.sh DIR undoes it.
set -euo pipefail
export LC_ALL=C

dir=${1:?usage: cups-start.sh STATE-DIR}
# Each run has a queue of its own: queues outlive the scheduler, so a name shared between runs
# would meet another run's queue, or one a killed run left behind.
queue=KELVOR_$$
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
out=$dir/out

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi

schedulerRunning() {
    [[ $(lpstat -r 2>/dev/null) == "scheduler is running" ]]
}

fail() {
    echo "cups-start.sh: $*" >&2
    exit 1
}

waitFor() {
    local what=$1 tries=$2
    shift 2
    for ((i = 0; i < tries; i++)); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    echo "cups-start.sh: $what did not happen in time" >&2
    return 1
}

# Runs a print system tool as root and stops the script with the tool's own words when it fails.
admin() {
    local output
    if ! output=$("${sudo[@]}" "$@" 2>&1); then
        fail "'$*' failed: ${output:-no reason given}"
    fi
}

schedulerAlive() {
    kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null && schedulerRunning
}

if ! schedulerRunning; then
    [[ -x /usr/sbin/cupsd ]] || fail "no print scheduler: /usr/sbin/cupsd is not installed"
    "${sudo[@]}" mkdir -p /run/cups || fail "cannot make the scheduler's folder /run/cups"
    # The scheduler is the machine's, not the caller's: it runs with a bare environment, off
    # the caller's session bus (a desktop's, or one that D-Bus would start through the X
    # display) and in a session of its own. Its own output goes to the state folder, so that
    # the caller's $(...) does not wait for it.
    "${sudo[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C \
        DBUS_SESSION_BUS_ADDRESS=disabled: \
        setsid /usr/sbin/cupsd -f </dev/null >"$dir/cupsd.log" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    if ! waitFor "the scheduler start" 300 schedulerAlive; then
        fail "the scheduler did not come up; its last words: $(tail -n 5 "$dir/cupsd.log" 2>/dev/null | tr '\n' ' ')"
    fi
fi

# The queue's settings file is machine-wide: taking over a queue another run uses would send
# its printouts here, and our stop script would delete it under that run.
if lpstat -v "$queue" >/dev/null 2>&1; then
    fail "the print queue $queue exists already (another test run?);" \
        "if it is stale, remove it with: lpadmin -x $queue"
fi

# Remember the default printer, so that the stop script can give it back.
lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p' >"$dir/previous-default" || true

# cups-pdf runs as root and writes as the job's owner: the folder must be writable by
# everyone, with the sticky bit so users cannot remove each other's files.
mkdir -p "$out" || fail "cannot make the output folder $out"
chmod 1777 "$out"
"${sudo[@]}" tee "/etc/cups/cups-pdf-$queue.conf" >/dev/null <<CONF || fail "cannot write /etc/cups/cups-pdf-$queue.conf"
Out $out
AnonDirName $out
UserUMask 0000
Label 1
CONF
echo "/etc/cups/cups-pdf-$queue.conf" >"$dir/cups-pdf-conf"

echo "$queue" >"$dir/queue"
admin lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
admin lpadmin -d "$queue"
queueReady() {
    lpstat -a "$queue" 2>/dev/null | grep -q "^$queue accepting"
}
waitFor "the queue $queue" 100 queueReady || fail "the queue $queue does not take jobs"

echo "export KELVOR_CUPS_QUEUE=$queue"
echo "export KELVOR_CUPS_OUT=$out"
