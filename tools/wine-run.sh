#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's own prefix; used as the
# CMake cross-compiling emulator, so ctest runs the Windows test programs.
# 32-bit programs need a Wine that runs them.
source "$(dirname "$0")/lib.sh"
use_wine
wine_=$PINSHOT_WINE
if file -b "$1" 2>/dev/null | grep -q '^PE32 '; then
  [ -n "$PINSHOT_WINE32" ] || die "no Wine here runs 32-bit programs (tools/vm32-run.sh runs them in an emulated PC)"
  wine_=$PINSHOT_WINE32
fi
exec timeout "${PINSHOT_WINE_TIMEOUT:-900}" "$wine_" "$@"
