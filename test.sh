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
# 32-bit Windows code needs a kernel that runs 32-bit Linux programs (Wine's
# 32-bit loader); some virtual machines cannot.
if [ -n "$PINSHOT_WINE32" ]; then
  run_ctest win32
  win32_note=
else
  win32_note="win32 suites built but not run: this machine cannot execute 32-bit programs"
  step "$win32_note"
fi

# The release archive from the binaries just built, and its check.
step "release archive"
release_out=$(PINSHOT_SKIP_BUILD=1 ./release.sh 2>&1) || suites_failed=1
echo "$release_out" | grep -E '^(FAILED|  |release)' || echo "$release_out" | tail -5
read -r rel_passed rel_failed < <(echo "$release_out" | sed -n 's/^release: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p')

presets=(native win64)
[ -z "$win32_note" ] && presets+=(win32)
summary=$(python3 tools/test-summary.py "${presets[@]/#/build/}") || suites_failed=1
echo "$summary" | sed '$d'
echo "release check: ${rel_passed:-0} passed, ${rel_failed:-1} failed"
[ -n "$win32_note" ] && echo "note: $win32_note"
read -r passed failed < <(echo "$summary" | tail -n 1 | sed 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/')
[ -z "${rel_passed:-}" ] && suites_failed=1
echo "$((passed + ${rel_passed:-0})) passed, $((failed + ${rel_failed:-1})) failed"
exit $suites_failed
