#!/usr/bin/env bash
# Replies to a host that the console's listening socket cannot reach: the console listens on
# its loopback only and tells every change to an address on another host. Both hosts are
# network namespaces made here, joined by a veth pair; nothing leaves them.
#   scripts/osc-netns.sh PROGRAM
# Exits 77 (skipped) where namespaces cannot be made.
set -euo pipefail

program=${1:?usage: osc-netns.sh PROGRAM}
# shellcheck source=scripts/netns-pair.sh
source "$(dirname "$0")/netns-pair.sh" osc-netns.sh kelvor- 10.231.0 oscsend oscdump

# Started by nsenter itself, not through the function, so that the process ids kept are theirs
# and the end of the script stops them.
nsenter -t "$otherHost" -n oscdump -L 9001 >"$dir/heard" 2>&1 &
pids+=($!)
nsenter -t "$consoleHost" -n env QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$program" --osc 9000 --osc-reply "$otherAddress:9001" >"$dir/output" 2>&1 &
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
