#!/bin/sh
# Stop the server that pulse-start.sh started in the folder given as $1.
set -u
dir=${1:?usage: pulse-stop.sh DIR}
exec sh "$(dirname "$0")/stop-pidfile.sh" "$dir/pulse.pid"
