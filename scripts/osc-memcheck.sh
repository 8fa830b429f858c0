#!/usr/bin/env bash
# The console under valgrind's memcheck, sent OSC patterns that leave a [ or { open (liblo's
# matcher read past a part ending in "[!"): passes when memcheck reports no invalid read or
# write. Runs offscreen, on the loopback only, in a minute or two.
#   scripts/osc-memcheck.sh PROGRAM
# The program must be built without sanitizers: memcheck and AddressSanitizer exclude each other.
set -euo pipefail

program=${1:?usage: osc-memcheck.sh PROGRAM}
for tool in valgrind oscsend oscdump objcopy; do
    if ! command -v "$tool" >/dev/null; then
        echo "osc-memcheck.sh: $tool is not installed (scripts/install-deps.sh)" >&2
        exit 1
    fi
done
dir=$(mktemp -d)
consolePid=
dumpPid=
finish() {
    [[ -n $dumpPid ]] && kill "$dumpPid" 2>/dev/null || true
    [[ -n $consolePid ]] && kill "$consolePid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap finish EXIT

# A free UDP port on the loopback, from the system.
freePort() {
    python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(freePort)
replyPort=$(freePort)

# Valgrind cannot read every compiler's debug information; the copy it runs has none.
objcopy --strip-debug "$program" "$dir/kelvor-console"
oscdump -L "$replyPort" >"$dir/heard" 2>&1 &
dumpPid=$!
QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: \
    valgrind -q --log-file="$dir/memcheck" "$dir/kelvor-console" \
    --osc "$port" --osc-reply "127.0.0.1:$replyPort" >"$dir/output" 2>&1 &
consolePid=$!

# Every lamp on or off until the change is heard back: the console reads packets.
heardLamps() {
    local value=$1 tries=$2
    for ((i = 0; i < tries; i++)); do
        oscsend localhost "$port" /kelvor/lamps i "$value"
        if grep -q "YellowLight1 i $value" "$dir/heard"; then
            return 0
        fi
        if ! kill -0 "$consolePid" 2>/dev/null; then
            echo "FAIL the console ended under valgrind:"
            cat "$dir/output" "$dir/memcheck"
            exit 1
        fi
        sleep 0.5
    done
    echo "FAIL the console did not answer in time under valgrind"
    exit 1
}
heardLamps 1 240

for pattern in '/kelvor/panel/6/YellowLight_TopLe[!' '/kelvor/panel/6/[!' '/kelvor/panel/*/*[!' \
    '/kelvor/panel/[!/show' '/kelvor/panel/6/Lever{' '/kelvor/panel/6/[Lever_Left' '/kelvor/[!'; do
    oscsend localhost "$port" "$pattern" i 1
done
heardLamps 0 60

kill -TERM "$consolePid"
wait "$consolePid" || true
consolePid=
if grep -E 'Invalid (read|write)' "$dir/memcheck" >/dev/null; then
    echo "FAIL memcheck saw the console read or write outside its memory:"
    cat "$dir/memcheck"
    exit 1
fi
echo "PASS no invalid read or write under memcheck"
