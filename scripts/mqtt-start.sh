#!/usr/bin/env bash
# Starts a private mosquitto on loopback ports in the folder given as $1, with three listeners:
# plain, password (a user "kelvor" whose password is made here and kept in $1/password), and TLS
# with a CA and server and client certificates made here by openssl (the client must show its
# certificate). Persistence is on, saved every second and on every change. Prints the variables
# the suites read:
#   eval "$(scripts/mqtt-start.sh DIR)"
# Run again on the same folder (after mqtt-stop.sh, or once the broker was killed) it starts the
# same broker on the same ports with its saved state. scripts/mqtt-stop.sh DIR stops it.
set -euo pipefail

dir=${1:?usage: mqtt-start.sh STATE-DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
certs=$dir/certs
umask 077

makeCertificates() {
    mkdir -p "$certs"
    local days=2 subject
    # Two authorities: the broker's own, and one that signed nothing the broker shows.
    for ca in ca other-ca; do
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days "$days" -subj "/CN=kelvor test $ca" \
            -keyout "$certs/$ca.key" -out "$certs/$ca.crt" 2>/dev/null
    done
    for who in server client; do
        subject="/CN=$([[ $who == server ]] && echo localhost || echo kelvor-client)"
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "$subject" \
            -keyout "$certs/$who.key" -out "$certs/$who.csr" 2>/dev/null
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$certs/$who.ext"
        openssl x509 -req -in "$certs/$who.csr" -CA "$certs/ca.crt" -CAkey "$certs/ca.key" \
            -CAcreateserial -days "$days" -extfile "$certs/$who.ext" -out "$certs/$who.crt" 2>/dev/null
    done
}

makePassword() {
    openssl rand -hex 16 >"$dir/password"
    # mosquitto_passwd asks twice on its input, which keeps the password off the command line.
    local password
    password=$(cat "$dir/password")
    printf '%s\n%s\n' "$password" "$password" | mosquitto_passwd -c "$dir/passwd" kelvor >/dev/null
}

# A port nothing listens on now.
freePort() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        if ! (: <"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
}

writeConfig() {
    local plain=$1 auth=$2 tls=$3
    cat >"$dir/mosquitto.conf" <<CONF
# Written by mqtt-start.sh for the test suites; loopback only.
per_listener_settings true
user $(id -un)
persistence true
persistence_location $dir/db/
autosave_interval 1
autosave_on_changes true
log_dest file $dir/mosquitto.log
log_type error
log_type warning
log_type notice
connection_messages true

listener $plain 127.0.0.1
allow_anonymous true

listener $auth 127.0.0.1
allow_anonymous false
password_file $dir/passwd

listener $tls 127.0.0.1
allow_anonymous true
cafile $certs/ca.crt
certfile $certs/server.crt
keyfile $certs/server.key
require_certificate true
CONF
    printf '%s %s %s\n' "$plain" "$auth" "$tls" >"$dir/ports"
}

brokerUp() {
    local port=$1
    mosquitto_pub -h 127.0.0.1 -p "$port" -t kelvor-start-probe -n >/dev/null 2>&1
}

[[ -f $certs/ca.crt ]] || makeCertificates
[[ -f $dir/passwd ]] || makePassword
mkdir -p "$dir/db"

for attempt in 1 2 3 4 5; do
    if [[ ! -f $dir/ports ]]; then
        writeConfig "$(freePort)" "$(freePort)" "$(freePort)"
    fi
    read -r plain auth tls <"$dir/ports"
    mosquitto -c "$dir/mosquitto.conf" </dev/null >>"$dir/mosquitto.out" 2>&1 &
    echo $! >"$dir/mosquitto.pid"
    for ((i = 0; i < 100; i++)); do
        if brokerUp "$plain"; then
            echo "KELVOR_MQTT_DIR=$dir"
            echo "KELVOR_MQTT_PORT=$plain"
            echo "KELVOR_MQTT_AUTH_PORT=$auth"
            echo "KELVOR_MQTT_TLS_PORT=$tls"
            echo "export KELVOR_MQTT_DIR KELVOR_MQTT_PORT KELVOR_MQTT_AUTH_PORT KELVOR_MQTT_TLS_PORT"
            exit 0
        fi
        kill -0 "$(cat "$dir/mosquitto.pid")" 2>/dev/null || break
        sleep 0.1
    done
    kill "$(cat "$dir/mosquitto.pid")" 2>/dev/null || true
    # A port taken meanwhile: other ports, unless a restart must keep its own.
    [[ -f $dir/db/mosquitto.db ]] && break
    rm -f "$dir/ports"
done
echo "mqtt-start.sh: the broker did not come up; see $dir/mosquitto.log and $dir/mosquitto.out" >&2
exit 1
