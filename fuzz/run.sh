#!/usr/bin/env bash
# fuzz/run.sh SECONDS [TARGET...]: builds the libFuzzer targets with clang,
# ASan and UBSan (preset "fuzz") and runs each for SECONDS, starting from its
# seed corpus fuzz/corpus/TARGET (written by build/native/tests/write-fuzz-seeds).
# Fails on any finding. Not part of ./test.sh.
set -euo pipefail
source "$(dirname "$0")/../tools/lib.sh"
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
install_packages
build_preset fuzz
bin=$root/build/fuzz/fuzz
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=($(cd "$root/fuzz" && ls *.cpp | sed 's/\.cpp$//'))
status=0
for t in "${targets[@]}"; do
  corpus=$root/build/fuzz/corpus/$t
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$t" ] && cp -n "$root/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
  echo "== $t ($seconds s)"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$bin/$t" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$root/build/fuzz/$t-" "$corpus" 2>"$root/build/fuzz/$t.log"; then
    echo "FINDING in $t: see $root/build/fuzz/$t.log"; status=1
  fi
  grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$root/build/fuzz/$t.log" | tail -2
done
exit $status
