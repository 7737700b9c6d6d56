#!/usr/bin/env bash
# bench/run-thumbs.sh (run by: bench/run.sh thumbs): thumbnails per second for
# 200 generated phone-size JPEGs (4000 x 3000, quality 90, no EXIF thumbnail)
# into 256-pixel boxes with two workers, next to a full-size decode of the same
# files and "djpeg -scale 1/8" (two processes in parallel). Warm page cache.
set -euo pipefail
source "$(dirname "$0")/../tools/lib.sh"
cache=${PINSHOT_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinshotlister-bench}
thumbs=$root/build/bench/bench/thumbs
dir=$cache/corpus-thumbs
files=200

command -v djpeg >/dev/null && command -v cjpeg >/dev/null || {
  echo "installing libjpeg-turbo-progs" >&2
  as_root apt-get install -y -qq --no-install-recommends libjpeg-turbo-progs >/dev/null
}
[ -x "$thumbs" ] || { echo "missing $thumbs (run through bench/run.sh)" >&2; exit 1; }

if [ ! -f "$dir/.done" ]; then
  rm -rf "$dir"; mkdir -p "$dir"
  # Ten different pictures, each copied to a twentieth of the files.
  for i in $(seq 1 10); do
    # A smooth gradient with a moving stripe pattern: photo-like detail for the coder.
    python3 - "$i" <<'PY' | cjpeg -quality 90 > "$dir/photo$i.jpg"
import sys
i = int(sys.argv[1]); w, h = 4000, 3000
sys.stdout.buffer.write(b"P6 %d %d 255\n" % (w, h))
row = bytearray()
for x in range(w):
    row += bytes(((x * 255 // w), (i * 37 + x // 7) % 256, (x * x // 9000 + i) % 256))
for y in range(h):
    shift = (y * 3 + i) % w * 3
    sys.stdout.buffer.write(row[shift:] + row[:shift])
PY
    for k in $(seq 2 $((files / 10))); do cp "$dir/photo$i.jpg" "$dir/photo$i-$k.jpg"; done
  done
  touch "$dir/.done"
fi
cat "$dir"/*.jpg >/dev/null  # warm the page cache

"$thumbs" "$dir" pinshot
"$thumbs" "$dir" fulldecode
start=$(date +%s.%N)
ls "$dir"/*.jpg | xargs -P 2 -n 1 sh -c 'djpeg -scale 1/8 "$0" >/dev/null'
end=$(date +%s.%N)
python3 -c "print('thumbs tool=djpeg8 per_s=%.1f' % ($files / ($end - $start)))"
