#!/usr/bin/env bash
# The browser tab served to another machine: the console runs with --web 0.0.0.0:PORT on one
# host and the page is asked for from another, without the token (403) and with it (200, the
# page itself). Both hosts are network namespaces made here, joined by a veth pair; nothing
# leaves them.
#   scripts/web-netns.sh PROGRAM
# Exits 77 (skipped) where namespaces cannot be made.
set -euo pipefail

program=${1:?usage: web-netns.sh PROGRAM}
for tool in unshare nsenter ip curl; do
    if ! command -v "$tool" >/dev/null; then
        echo "web-netns.sh: $tool is not installed (scripts/install-deps.sh)" >&2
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
ip link add kelvor-wa netns "$consoleHost" type veth peer name kelvor-wb netns "$otherHost"
inHost "$consoleHost" ip link set lo up
inHost "$consoleHost" ip addr add 10.231.1.1/30 dev kelvor-wa
inHost "$consoleHost" ip link set kelvor-wa up
inHost "$otherHost" ip link set lo up
inHost "$otherHost" ip addr add 10.231.1.2/30 dev kelvor-wb
inHost "$otherHost" ip link set kelvor-wb up

# Started by nsenter itself, so that the process id kept is the console's.
nsenter -t "$consoleHost" -n env QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$program" --web 0.0.0.0:8080 >"$dir/output" 2>&1 &
console=$!
pids+=("$console")

token=
for ((i = 0; i < 100; i++)); do
    token=$(grep -oE 'token=[0-9a-f]{32}' "$dir/output" | head -n 1 | cut -d= -f2 || true)
    [[ -n $token ]] && break
    if ! kill -0 "$console" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [[ -z $token ]]; then
    echo "FAIL the console printed no address; it said:"
    cat "$dir/output"
    exit 1
fi

# From the other host, by the console's address on the link between them.
status() {
    inHost "$otherHost" curl -s -o "$dir/body" -w '%{http_code}' --max-time 5 "$1" || true
}
page=http://10.231.1.1:8080/
bare=$(status "$page")
withToken=$(status "$page?token=$token")
if [[ $bare == 403 && $withToken == 200 ]] && grep -q 'id="console"' "$dir/body"; then
    echo "PASS the page reached another host: 403 without the token, 200 with it"
    exit 0
fi
echo "FAIL from the other host: $bare without the token, $withToken with it; the console said:"
cat "$dir/output"
exit 1
