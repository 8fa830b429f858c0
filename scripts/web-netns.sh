#!/usr/bin/env bash
# The browser tab served to another machine: the console runs with --web 0.0.0.0:PORT on one
# host and the page is asked for from another, without the token (403) and with it (200, the
# page itself). Both hosts are network namespaces made here, joined by a veth pair; nothing
# leaves them.
#   scripts/web-netns.sh PROGRAM
# Exits 77 (skipped) where namespaces cannot be made.
set -euo pipefail

program=${1:?usage: web-netns.sh PROGRAM}
# shellcheck source=scripts/netns-pair.sh
source "$(dirname "$0")/netns-pair.sh" web-netns.sh kelvor-w 10.231.1 curl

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
page=http://$consoleAddress:8080/
bare=$(status "$page")
withToken=$(status "$page?token=$token")
if [[ $bare == 403 && $withToken == 200 ]] && grep -q 'id="console"' "$dir/body"; then
    echo "PASS the page reached another host: 403 without the token, 200 with it"
    exit 0
fi
echo "FAIL from the other host: $bare without the token, $withToken with it; the console said:"
cat "$dir/output"
exit 1
