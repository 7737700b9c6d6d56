#!/usr/bin/env bash
# Builds everything and runs every test: the native suites, then the 64-bit and
# 32-bit Windows suites under Wine. Installs what is missing first. Ends with
# the line "N passed, N failed" over all suites.
set -uo pipefail
source "$(dirname "$0")/tools/lib.sh"
cd "$root"
jobs=${PINSHOT_JOBS:-$(nproc)}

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

# The release archive from the binaries just built, and its check (which
# writes its report for the summary).
step "release archive"
release_report=build/release.xml
rm -f "$release_report"
release_out=$(PINSHOT_SKIP_BUILD=1 ./release.sh 2>&1) || suites_failed=1
echo "$release_out" | grep -E '^(FAILED|  )'
[ -f "$release_report" ] || echo "$release_out" | tail -5

# One line per suite and the release check, then their sum.
python3 tools/test-summary.py build/native build/win64 build/win32 "$release_report" || suites_failed=1
exit $suites_failed
