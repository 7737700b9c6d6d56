#!/usr/bin/env bash
# bench/run-reopen.sh (run by: bench/run.sh reopen [COUNTS...]): a folder of
# small geotagged JPEGs (bench/make-scan-corpus.py) on an emulated file share,
# opened twice through the portable core as the viewer loads it (bench/reopen.cpp):
# the first opening reads every file, the second finds them in the metadata
# index. The share is bench/slowfs.c, a FUSE layer that adds 2 ms to every
# open and 0.5 ms to every read. Default count: 10000. Goals: second_ms <=
# 0.1 x first_ms, first_markers_ms <= 300. Needs /dev/fuse and root (or a
# user allowed to mount FUSE file systems). The corpora are kept in
# ~/.cache/pinshotlister-bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000)
cache=${PINSHOT_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinshotlister-bench}
reopen=$root/build/bench/bench/reopen
[ -x "$reopen" ] || { echo "missing $reopen (run through bench/run.sh)" >&2; exit 1; }

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
if ! pkg-config --exists fuse3 || ! command -v fusermount3 >/dev/null; then
  as_root apt-get install -y -qq --no-install-recommends libfuse3-dev fuse3 >/dev/null
fi
[ -e /dev/fuse ] || { echo "no /dev/fuse here: the slow share cannot be mounted" >&2; exit 1; }
slowfs=$root/build/bench/slowfs
if [ ! -x "$slowfs" ] || [ "$root/bench/slowfs.c" -nt "$slowfs" ]; then
  cc -O2 -Wall -Wextra -o "$slowfs" "$root/bench/slowfs.c" $(pkg-config fuse3 --cflags --libs)
fi

work=$(mktemp -d)
share=$work/share
mkdir -p "$share"
slowfs_pid=
cleanup() {
  if mountpoint -q "$share"; then fusermount3 -u "$share" || true; fi
  if [ -n "$slowfs_pid" ]; then wait "$slowfs_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "# machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (shared with other jobs)"
mkdir -p "$cache"
for n in "${counts[@]}"; do
  dir=$cache/load-$n
  if [ ! -f "$dir/.done" ] || [ "$root/bench/make-scan-corpus.py" -nt "$dir/.done" ]; then
    rm -rf "$dir"
    python3 "$root/bench/make-scan-corpus.py" "$dir" "$n" 0
    touch "$dir/.done"
  fi
  "$slowfs" "$dir" "$share" -f -o ro 2>"$work/slowfs.log" &
  slowfs_pid=$!
  for _ in $(seq 50); do mountpoint -q "$share" && break; sleep 0.1; done
  mountpoint -q "$share" || { cat "$work/slowfs.log" >&2; echo "the slow share did not mount" >&2; exit 1; }
  "$reopen" "$share" "$work/index-$n.sqlite"
  [ -f "$work/index-$n.sqlite" ] && echo "reopen photos=$n index_bytes=$(du -b "$work/index-$n.sqlite" | cut -f1)"
  fusermount3 -u "$share"
  wait "$slowfs_pid" || true
  slowfs_pid=
done
