# Sourced by the scripts that run Windows programs: the project-local Wine
# prefix, and the Wine loader to use. Debian's "wine" starts the 32-bit loader,
# which cannot run where the kernel executes no 32-bit programs; the 64-bit
# loader runs 64-bit programs there.
pinshot_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$pinshot_root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  PINSHOT_WINE=wine
  PINSHOT_WINE32=1
else
  PINSHOT_WINE=/usr/lib/wine/wine64
  PINSHOT_WINE32=
fi
