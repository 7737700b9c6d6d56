#!/usr/bin/env bash
# Date filter timings of bench/timeline.cpp beside the marker layout; started by
# bench/run.sh timeline. Extra arguments go to Google Benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/build/bench/bench/timeline" "$@"
