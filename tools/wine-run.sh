#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's own prefix; used as the
# CMake cross-compiling emulator, so ctest runs the Windows test programs.
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec timeout "${PINSHOT_WINE_TIMEOUT:-900}" wine "$@"
