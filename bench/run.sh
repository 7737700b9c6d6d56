#!/usr/bin/env bash
# bench/run.sh NAME [args]: builds the benchmarks (preset "bench") and runs
# bench/run-NAME.sh. Not part of ./test.sh.
set -euo pipefail
source "$(dirname "$0")/../tools/lib.sh"
step_fd=2  # stdout carries the figures
name=${1:?usage: bench/run.sh NAME (one of: $(cd "$root/bench" && ls run-*.sh 2>/dev/null | sed 's/run-\(.*\)\.sh/\1/' | tr '\n' ' '))}
shift
install_packages
build_preset bench
exec "$root/bench/run-$name.sh" "$@"
