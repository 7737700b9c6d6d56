#!/usr/bin/env bash
# Runs a command while the local tile server listens on a free loopback port,
# given to the command in PINSHOT_TILESERVER_PORT; stops the server afterwards.
set -u
source "$(dirname "$0")/lib.sh"
trap stop_tileserver EXIT
start_tileserver || die "the local tile server did not start"
export PINSHOT_TILESERVER_PORT=$tileserver_port
"$@"
