#!/bin/sh
# Stops the broker that mqtt-start.sh started in the folder given as $1.
set -u
dir=${1:?usage: mqtt-stop.sh DIR}
exec sh "$(dirname "$0")/stop-pidfile.sh" "$dir/mosquitto.pid"
