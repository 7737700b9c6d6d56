#!/usr/bin/env bash
# Plays one scripted map session against the local tile server (loopback) and
# prints what the server saw: open the sample photos, pan ten screens right
# and back, zoom in and out, close; then open the same view again.
#
#   tools/tile-session.sh [--plugin PATH]
#
# PATH defaults to this build's 64-bit plug-in; any 64-bit build of the
# plug-in can be given. Needs build/win64 (the session program) and
# build/native (the sample photo writer). The tile cache starts empty.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
plugin=$root/build/win64/plugin/PinshotLister.wlx64
if [ "${1:-}" = "--plugin" ]; then plugin=$(realpath "$2"); fi
session=$root/build/win64/plugin/PinshotTileSession.exe
photos=$root/build/sample-photos
[ -f "$plugin" ] || { echo "no plug-in at $plugin" >&2; exit 1; }
[ -f "$session" ] || { echo "build the win64 preset first (PinshotTileSession.exe)" >&2; exit 1; }
if [ ! -d "$photos" ]; then
    "$root/build/native/tools/pinshot-samplephotos" "$photos" >/dev/null
fi

work=$(mktemp -d)
cleanup() {
    stop_display
    stop_tileserver
    rm -rf "$work"
}
trap cleanup EXIT
start_tileserver || die "the local tile server did not start"
port=$tileserver_port
[ -n "${DISPLAY:-}" ] || start_display
use_wine

mkdir -p "$work/plugin" "$work/temp"
cp "$plugin" "$work/plugin/PinshotLister.wlx64"
# The cache in the session's own folder: older builds keep it in the
# temporary folder, newer ones where tileCacheDir says.
printf '[PinshotLister]\r\nstandardTileEndpoint=http://127.0.0.1:%s/{z}/{x}/{y}.png\r\nshowThumbnails=0\r\ntileCacheDir=%s\r\n' \
    "$port" "$(windows_path "$work/temp/tiles")" >"$work/plugin/PinshotLister.ini"

run() {
    timeout 600 "$PINSHOT_WINE" "$session" --plugin "$(windows_path "$work/plugin/PinshotLister.wlx64")" \
        --temp "$(windows_path "$work/temp")" "$@" "$(windows_path "$photos")" >/dev/null
}
stats() { python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())' \
    "http://127.0.0.1:$port/stats?reset=1"; }
figure() {
    python3 -c 'import json, sys
s = json.load(sys.stdin)
r = s["results"]
print(sys.argv[1] % dict(requests=s["requests"], bodies=r.get("200", 0), nm=r.get("304", 0), conns=s["maxConnections"]))' "$1"
}

stats >/dev/null
run
stats | figure 'tiles requests=%(requests)d bodies=%(bodies)d not_modified=%(nm)d max_connections=%(conns)d'
run --reopen
stats | figure 'reopen requests=%(requests)d'
