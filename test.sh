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

step "installing what is missing"
tools/install-deps.sh || die "package installation failed"
step "Windows libraries"
tools/build-windows-deps.sh win64 >/dev/null || die "building the 64-bit Windows libraries failed"
tools/build-windows-deps.sh win32 >/dev/null || die "building the 32-bit Windows libraries failed"

for preset in native win64 win32; do
  step "building $preset"
  cmake --preset "$preset" >"build-$preset.log" 2>&1 || { cat "build-$preset.log"; die "configuring $preset failed"; }
  cmake --build --preset "$preset" -j "$jobs" >>"build-$preset.log" 2>&1 || { grep -E 'error|FAILED' -A5 "build-$preset.log" | head -60; die "building $preset failed"; }
  rm -f "build-$preset.log"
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
source tools/wine-env.sh
xvfb_pid=
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || break; done
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  sleep 1
fi
[ -d "$WINEPREFIX" ] || timeout 300 "$PINSHOT_WINE" wineboot -i </dev/null >/dev/null 2>&1
setsid wineserver -p 60 </dev/null >/dev/null 2>&1 &
timeout 120 "$PINSHOT_WINE" cmd /c exit </dev/null >/dev/null 2>&1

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

presets=(native win64)
[ -z "$win32_note" ] && presets+=(win32)
summary=$(python3 tools/test-summary.py "${presets[@]/#/build/}") || suites_failed=1
echo "$summary" | sed '$d'
[ -n "$win32_note" ] && echo "note: $win32_note"
echo "$summary" | tail -n 1
exit $suites_failed
