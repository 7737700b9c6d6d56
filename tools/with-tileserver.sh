#!/usr/bin/env bash
# Runs a command while the local tile server listens on a free loopback port,
# given to the command in PINSHOT_TILESERVER_PORT; stops the server afterwards.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
portfile=$(mktemp)
python3 "$root/tools/tileserver.py" --port 0 >"$portfile" &
server=$!
stop() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$portfile"; }
trap stop EXIT
for _ in $(seq 100); do
    port=$(head -n 1 "$portfile")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || { echo "tile server did not start" >&2; exit 1; }
    sleep 0.1
done
[ -n "$port" ] || { echo "tile server gave no port" >&2; exit 1; }
export PINSHOT_TILESERVER_PORT=$port
"$@"
