#!/usr/bin/env bash
# Opens each file of the hostile folder alone in the plug-in under Wine, with
# 1024-pixel tiles from the local tile server, and prints a table with one row
# per file: the longest time the window's thread left WM_NULL unanswered, how
# many asks got no answer within a second, the open and close times, the peak
# private megabytes, the thread count before and after, and the zoom steps sent
# (tests/win32_hostile, HostileTest.OneFileAlone). Each file runs in a process
# of its own, ended after PINSHOT_HOSTILE_LIMIT seconds (default 300).
#
#   source tools/lib.sh; build_preset win64 2 win32_hostile_tests
#   tools/hostile-measure.sh [PRESET] > table.txt
set -u
step_fd=2
source "$(dirname "$0")/lib.sh"
preset=${1:-win64}
program=$root/build/$preset/tests/win32_hostile_tests.exe
[ -f "$program" ] || die "no $program: build the win32_hostile_tests target of preset $preset first"
limit=${PINSHOT_HOSTILE_LIMIT:-300}

cleanup() {
  stop_tileserver
  stop_wine
}
trap cleanup EXIT
start_wine
start_tileserver || die "the local tile server did not start"
export PINSHOT_TILESERVER_PORT=$tileserver_port

echo "| file                         | longest gap ms | failed | open ms   | close ms  | peak MB  | threads      | zoom  |"
echo "|------------------------------|----------------|--------|-----------|-----------|----------|--------------|-------|"
for file in zigzag.kml many-scans.jpg thumbnail-outside-exif.jpg many-brob.jxl unreachable.pinshotlist; do
  step "$file"
  output=$(PINSHOT_HOSTILE_FILE=$file timeout "$limit" "$PINSHOT_WINE" "$program" \
    --gtest_filter=HostileTest.OneFileAlone 2>&1 | tr -d '\r')
  row=$(printf '%s\n' "$output" | grep -F "| $file " | tail -n 1)
  if [ -z "$row" ]; then
    row=$(printf '| %-28s | %14s | %6s | %9s | %9s | %8s | %12s | %5s |' "$file" "> $limit s" - - - - - -)
  fi
  printf '%s\n' "$row"
  printf '%s\n' "$output" | grep -E '^HOSTILE |Failure|Expected|Which is|actual|peak private|threads still|zooming' >&2
done
