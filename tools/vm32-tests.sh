#!/usr/bin/env bash
# Runs inside the emulated PC of tools/build-vm32.sh: the 32-bit Windows suites
# under Debian's 32-bit Wine, as ./test.sh runs the 64-bit ones.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export WINEPREFIX=/tmp/wineprefix32  # the PC's own disk: a new prefix each run
export LANG=C.UTF-8  # Wine maps Unicode file names to Unix ones by the locale
# A crash ends its suite at once instead of leaving it in the debugger until
# the time-out.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
step() { printf '== %s\n' "$*"; }
source tools/common-steps.sh
start_wine headless
# win32_paint runs first: run after the other suites in the same PC, its first
# pixel read-back faults at the same address every time (not yet understood;
# alone it passes, as it does on 64-bit).
ctest --preset win32 --timeout 900 -R '^win32_paint$'
status=$?
ctest --preset win32 --timeout 900 -E '^win32_paint$' || status=1
stop_wine
exit $status
