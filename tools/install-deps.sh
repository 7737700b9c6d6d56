#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and quiet
# when everything is present. Source packages need a deb-src entry, which is
# derived from the machine's own apt source entry (no host name is written here).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

need=(g++ cmake make ninja-build nasm pkg-config dpkg-dev
      libjpeg-dev libpng-dev zlib1g-dev libbrotli-dev libexpat1-dev nlohmann-json3-dev libsqlite3-dev tcl
      googletest libgtest-dev libbenchmark-dev
      clang libclang-rt-14-dev
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
      wine wine64 wine32:i386 xvfb xauth python3 zip unzip file binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
      qemu-system-x86 debootstrap e2fsprogs)

missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
# deb-src entry next to the existing deb entry, same URIs and suites.
src=/etc/apt/sources.list.d/debian.sources
if [ -f "$src" ] && ! grep -q 'deb-src' "$src"; then
  as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$src"
elif [ -f /etc/apt/sources.list ] && ! grep -q '^deb-src' /etc/apt/sources.list; then
  grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee -a /etc/apt/sources.list >/dev/null || true
fi
echo "Installing: ${missing[*]}" >&2
as_root apt-get update -qq >/dev/null
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
