#!/usr/bin/env bash
# Replies to a host that the console's listening socket cannot reach: the console listens on
# its loopback only and tells every change to an address on another host. Both hosts are
# network namespaces made here, joined by a veth pair; nothing leaves them.
#   scripts/osc-netns.sh PROGRAM
# Exits 77 (skipped) where namespaces cannot be made.
set -euo pipefail

program=${1:?usage: osc-netns.sh PROGRAM}
for tool in unshare nsenter ip oscsend oscdump; do
    if ! command -v "$tool" >/dev/null; then
        echo "osc-netns.sh: $tool is not installed (scripts/install-deps.sh)" >&2
        exit 1
    fi
done
dir=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap finish EXIT

# Each namespace lives as long as the process that holds it.
unshare -n sleep 300 &
consoleHost=$!
pids+=("$consoleHost")
unshare -n sleep 300 &
otherHost=$!
pids+=("$otherHost")
sleep 0.2
if ! nsenter -t "$consoleHost" -n true 2>/dev/null; then
    echo "SKIP network namespaces cannot be made here"
    exit 77
fi
inHost() {
    local host=$1
    shift
    nsenter -t "$host" -n "$@"
}
ip link add kelvor-a netns "$consoleHost" type veth peer name kelvor-b netns "$otherHost"
inHost "$consoleHost" ip link set lo up
inHost "$consoleHost" ip addr add 10.231.0.1/30 dev kelvor-a
inHost "$consoleHost" ip link set kelvor-a up
inHost "$otherHost" ip link set lo up
inHost "$otherHost" ip addr add 10.231.0.2/30 dev kelvor-b
inHost "$otherHost" ip link set kelvor-b up

# Started by nsenter itself, not through the function, so that the process ids kept are theirs
# and the end of the script stops them.
nsenter -t "$otherHost" -n oscdump -L 9001 >"$dir/heard" 2>&1 &
pids+=($!)
nsenter -t "$consoleHost" -n env QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$program" --osc 9000 --osc-reply 10.231.0.2:9001 >"$dir/output" 2>&1 &
console=$!
pids+=("$console")

for ((i = 0; i < 120; i++)); do
    inHost "$consoleHost" oscsend localhost 9000 /kelvor/panel/6/Lever_Left i 4
    if grep -q "/kelvor/panel/6/Lever_Left i 4" "$dir/heard"; then
        echo "PASS a reply reached the other host from a console listening on its loopback"
        exit 0
    fi
    if ! kill -0 "$console" 2>/dev/null; then
        break
    fi
    sleep 0.25
done
echo "FAIL no reply reached the other host; the console said:"
cat "$dir/output"
exit 1
