#!/usr/bin/env bash
# Marker layout timings of bench/layout.cpp; started by bench/run.sh layout.
# Extra arguments go to Google Benchmark (for example --benchmark_filter=layout/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/build/bench/bench/layout" "$@"
