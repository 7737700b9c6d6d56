#!/usr/bin/env bash
# Builds everything and runs every test: the native suites, then the 64-bit and
# 32-bit Windows suites under Wine. Installs what is missing first. Ends with
# the line "N passed, N failed" over all suites.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
jobs=${PINSHOT_JOBS:-$(nproc)}

step() { printf '== %s\n' "$*"; }
die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }

source tools/common-steps.sh
install_everything

for preset in native win64 win32; do
  build_preset "$preset" "$jobs"
  rm -f "build/$preset/test-reports/"*.xml
done

suites_failed=0
run_ctest() {  # preset
  step "testing $1"
  ctest --preset "$1" --timeout 900 || suites_failed=1
}

run_ctest native

# Windows suites under Wine: a project-local prefix, a persistent wineserver
# (each test process would otherwise pay the Wine start-up), and Xvfb when
# there is no display.
trap stop_wine EXIT
start_wine

run_ctest win64
# 32-bit Windows code runs under Debian's 32-bit Wine where the processor runs
# 32-bit code; elsewhere in a software-emulated PC (made once, about five
# minutes; the suites then take about fifteen).
if [ -n "$PINSHOT_WINE32" ]; then
  run_ctest win32
else
  step "testing win32 in an emulated PC"
  tools/build-vm32.sh || die "making the emulated PC failed"
  tools/vm32-run.sh tools/vm32-tests.sh || suites_failed=1
fi

# The release archive from the binaries just built, and its check.
step "release archive"
release_out=$(PINSHOT_SKIP_BUILD=1 ./release.sh 2>&1) || suites_failed=1
echo "$release_out" | grep -E '^(FAILED|  )'
release_line=$(echo "$release_out" | grep -E '^release: [0-9]+ passed, [0-9]+ failed$') ||
  { echo "$release_out" | tail -5; release_line="release: 0 passed, 1 failed"; suites_failed=1; }

# One line per suite and the release check, then their sum.
counts=$(python3 tools/test-summary.py build/native build/win64 build/win32) || suites_failed=1
counts+=$'\n'"$release_line"
echo "$counts"
echo "$counts" | sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\1 \2/' |
  awk '{p += $1; f += $2} END {print p " passed, " f " failed"}'
exit $suites_failed
