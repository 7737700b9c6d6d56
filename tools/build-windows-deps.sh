#!/usr/bin/env bash
# Builds the static Windows libraries (libjpeg-turbo with SIMD, libpng, Brotli,
# expat, SQLite, the nlohmann JSON headers, GoogleTest) for one architecture
# into a cache outside the source tree, once.
# Usage: tools/build-windows-deps.sh win64|win32   (prints the install prefix)
set -euo pipefail
arch=$1
source "$(dirname "$0")/lib.sh"
cache=$deps_dir
case $arch in
  win64) toolchain=$root/cmake/mingw-w64-x86_64.cmake; triplet=x86_64-w64-mingw32 ;;
  win32) toolchain=$root/cmake/mingw-w64-i686.cmake; triplet=i686-w64-mingw32 ;;
  *) echo "usage: $0 win64|win32" >&2; exit 2 ;;
esac
prefix=$cache/$arch
mkdir -p "$cache/src" "$prefix"
log=$cache/build-$arch.log

fetch_source() {  # package name -> unpacked source folder
  local pkg=$1 dir
  dir=$(find "$cache/src" -maxdepth 1 -type d -name "$2-*" | head -n 1)
  if [ -z "$dir" ]; then
    # The newest version may be missing from a mirror; try every version apt knows.
    # --only-source: a binary package of the same name (brotli) must not pick the version.
    local v
    for v in "" $(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p'); do
      (cd "$cache/src" && rm -f "$pkg"_* && apt-get source -qq --only-source --download-only "$pkg${v:+=$v}" >>"$log" 2>&1) && break
    done
    (cd "$cache/src" && for dsc in "$pkg"_*.dsc; do dpkg-source -x --no-check "$dsc" >>"$log" 2>&1; done)
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$2-*" | head -n 1)
  fi
  [ -n "$dir" ] || { echo "cannot get the source of $pkg (see $log)" >&2; exit 1; }
  echo "$dir"
}

cmake_install() {  # name source-dir cmake-args...
  local name=$1 src=$2; shift 2
  [ -f "$prefix/.$name.done" ] && return 0
  local build=$cache/build-$arch-$name
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >>"$log" 2>&1
  cmake --build "$build" >>"$log" 2>&1
  cmake --install "$build" >>"$log" 2>&1
  rm -rf "$build"
  touch "$prefix/.$name.done"
}

cmake_install jpeg "$(fetch_source libjpeg-turbo libjpeg-turbo)" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
cmake_install png "$(fetch_source libpng1.6 libpng1.6)" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
  -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triplet/include
# Brotli 1.0.9 always builds its shared libraries and tool too; the project links
# the -static archives. BROTLI_BUILD_TOOLS is the switch of later versions.
cmake_install brotli "$(fetch_source brotli brotli)" \
  -DBROTLI_DISABLE_TESTS=ON -DBROTLI_BUILD_TOOLS=OFF -DBUILD_SHARED_LIBS=OFF
cmake_install expat "$(fetch_source expat expat)/expat" \
  -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF -DEXPAT_DTD=OFF
# SQLite: its makefile turns Debian's source tree into the one-file amalgamation
# (natively, with tclsh), made once for both architectures; that file is
# compiled straight into a static library.
sqlite_install() {
  [ -f "$prefix/.sqlite.done" ] && return 0
  local src amalgamation=$cache/sqlite3-amalgamation build=$cache/build-$arch-sqlite
  src=$(fetch_source sqlite3 sqlite3)
  if [ ! -f "$amalgamation/.done" ]; then
    rm -rf "$amalgamation" && mkdir -p "$amalgamation"
    (cd "$amalgamation" && "$src/configure" --disable-tcl && make sqlite3.c) >>"$log" 2>&1
    touch "$amalgamation/.done"
  fi
  rm -rf "$build" && mkdir -p "$build" "$prefix/include" "$prefix/lib"
  "$triplet-gcc-posix" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$amalgamation/sqlite3.c" -o "$build/sqlite3.o" >>"$log" 2>&1
  rm -f "$prefix/lib/libsqlite3.a"
  "$triplet-ar" rcs "$prefix/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$amalgamation/sqlite3.h" "$prefix/include/"
  rm -rf "$build"
  touch "$prefix/.sqlite.done"
}
sqlite_install
# Header-only: installed into the prefix so the Windows builds never see /usr/include.
cmake_install json "$(fetch_source nlohmann-json3 nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
cmake_install gtest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=OFF
echo "$prefix"
