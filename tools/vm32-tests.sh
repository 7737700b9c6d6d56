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
source tools/lib.sh
start_wine headless
ctest --preset win32 --timeout 900
status=$?
stop_wine
exit $status
