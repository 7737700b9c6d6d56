#!/usr/bin/env bash
# bench/run-load.sh (run by: bench/run.sh load [RUNS] [COUNTS...]): time from
# the start of a load to the fitted map for folders of small geotagged JPEGs
# (the corpus of bench/make-scan-corpus.py with no scan data), next to
# pinshot-scan on the same folder. Both are native builds of the portable core
# timed as whole processes: load-viewer runs the viewer's background load and
# the fit, pinshot-scan the blocking load and its text output. Each figure is
# the median of RUNS runs (default 5) with a warm page cache. Default counts:
# 10000 100000. The corpora are kept in ~/.cache/pinshotlister-bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
cache=${PINSHOT_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinshotlister-bench}
scan=$root/build/bench/tools/pinshot-scan
viewer=$root/build/bench/bench/load-viewer
for p in "$scan" "$viewer"; do
  [ -x "$p" ] || { echo "missing $p (run through bench/run.sh)" >&2; exit 1; }
done

source "$root/bench/median.sh"
median_ms() { awk -v s="$(median_seconds "$@")" 'BEGIN { printf "%.0f", s * 1000 }'; }

echo "# machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) (shared with other jobs)"
mkdir -p "$cache"
for n in "${counts[@]}"; do
  dir=$cache/load-$n
  if [ ! -f "$dir/.done" ] || [ "$root/bench/make-scan-corpus.py" -nt "$dir/.done" ]; then
    rm -rf "$dir"
    python3 "$root/bench/make-scan-corpus.py" "$dir" "$n" 0
    touch "$dir/.done"
  fi
  v=$(median_ms "$viewer" "$dir")
  p=$(median_ms "$scan" "$dir")
  echo "load photos=$n tool=viewer ms=$v"
  echo "load photos=$n tool=pinshot-scan ms=$p"
  awk -v v="$v" -v p="$p" -v n="$n" 'BEGIN { printf "load photos=%d ratio viewer/pinshot-scan=%.2f (goal <= 1.3)\n", n, v / p }'
done
