#!/usr/bin/env bash
# Builds dist/PinshotLister.zip: both plug-ins, both launchers, both scanners,
# the sample settings, the user README, the list of changes and the file
# manager's install description. Then checks the archive
# (tools/check-release.sh).
set -euo pipefail
source "$(dirname "$0")/tools/lib.sh"
cd "$root"
jobs=${PINSHOT_JOBS:-$(nproc)}

if [ "${PINSHOT_SKIP_BUILD:-}" != 1 ]; then
  install_everything
  build_preset win64 "$jobs"
  build_preset win32 "$jobs"
fi

find_built() {  # preset file-name
  local f
  f=$(find "build/$1" -name "$2" -type f ! -path '*/CMakeFiles/*' | head -n 1)
  [ -n "$f" ] || die "$2 was not built in build/$1"
  echo "$f"
}

stage=build/release
rm -rf "$stage" && mkdir -p "$stage" dist
cp "$(find_built win64 PinshotLister.wlx64)" "$(find_built win32 PinshotLister.wlx)" \
   "$(find_built win64 PinshotListerLauncher.exe)" "$(find_built win32 PinshotListerLauncher32.exe)" \
   "$(find_built win64 pinshot-scan.exe)" "$(find_built win32 pinshot-scan32.exe)" \
   dist-files/PinshotLister.ini.sample dist-files/README.txt dist-files/CHANGES.txt dist-files/pluginst.inf "$stage"/
# The builds keep their debug information; the shipped binaries carry none
# (a tenth of the size, and less of the host's address space).
x86_64-w64-mingw32-strip --strip-debug "$stage"/*.wlx* "$stage"/*.exe
# Text files in Windows line endings.
for f in "$stage"/*.txt "$stage"/*.sample "$stage"/*.inf; do sed -i 's/\r\?$/\r/' "$f"; done
rm -f dist/PinshotLister.zip
(cd "$stage" && zip -q -X ../../dist/PinshotLister.zip *)
tools/check-release.sh dist/PinshotLister.zip
echo "dist/PinshotLister.zip"
