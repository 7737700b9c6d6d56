#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's own prefix; used as the
# CMake cross-compiling emulator, so ctest runs the Windows test programs.
source "$(dirname "$0")/wine-env.sh"
exec timeout "${PINSHOT_WINE_TIMEOUT:-900}" "$PINSHOT_WINE" "$@"
