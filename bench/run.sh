#!/usr/bin/env bash
# bench/run.sh NAME [args]: builds the benchmarks (preset "bench") and runs
# bench/run-NAME.sh. Not part of ./test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: bench/run.sh NAME (one of: $(cd "$root/bench" && ls run-*.sh 2>/dev/null | sed 's/run-\(.*\)\.sh/\1/' | tr '\n' ' '))}
shift
"$root/tools/install-deps.sh"
cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench >/dev/null
exec "$root/bench/run-$name.sh" "$@"
