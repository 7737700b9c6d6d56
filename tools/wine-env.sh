# Sourced by the scripts that run Windows programs: the project-local Wine
# prefix, and the Wine loaders to use. Debian's "wine" starts the 32-bit loader,
# which cannot run where the processor runs no 32-bit code; the 64-bit loader
# runs 64-bit programs there, and 32-bit ones run in the emulated PC of
# tools/build-vm32.sh.
pinshot_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$pinshot_root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# PINSHOT_WINE runs 64-bit programs; PINSHOT_WINE32 runs 32-bit ones (empty when
# no Wine here can).
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  PINSHOT_WINE=wine
  PINSHOT_WINE32=wine
else
  PINSHOT_WINE=/usr/lib/wine/wine64
  PINSHOT_WINE32=
fi
