#!/usr/bin/env bash
# Checks a release archive: its exact content, that every binary imports only
# Windows system DLLs and carries the version resource, that the plug-ins
# export exactly the eight Lister names and the scanners are console programs,
# and that the shipped texts are the tree's (the settings sample is checked
# against the settings loader's key table by the Options tests, which this
# runs when the native build is there). Prints "release: N passed, N failed"
# and writes the same as a test report, build/release.xml, for ./test.sh's
# summary.
set -uo pipefail
zip=${1:?usage: check-release.sh ARCHIVE}
source "$(dirname "$0")/lib.sh"
version=$(sed -n 's/^project(PinshotLister VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
report=$root/build/release.xml
rm -f "$report"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0 cases=
check() {  # description command...
  local failure=
  if "${@:2}"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1"
    failure='<failure message="failed"/>'
  fi
  cases+="  <testcase name=\"$(xml_text "$1")\">$failure</testcase>"$'\n'
}
xml_text() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }

unzip -q "$zip" -d "$work"
expected="CHANGES.txt PinshotLister.ini.sample PinshotLister.wlx PinshotLister.wlx64 PinshotListerLauncher.exe PinshotListerLauncher32.exe README.txt pinshot-scan.exe pinshot-scan32.exe pluginst.inf"
actual=$(cd "$work" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
check "archive content is: $expected (got: $actual)" test "$actual" = "$expected"
check "no real PinshotLister.ini is shipped" test ! -e "$work/PinshotLister.ini"
check "pluginst.inf describes the 32-bit plug-in" \
  grep -q '^file=PinshotLister.wlx' "$work/pluginst.inf"
for key in description descriptiondeu type=wlx defaultdir=PinshotLister; do
  check "pluginst.inf has $key" grep -q "^$key" "$work/pluginst.inf"
done
same_text() {  # shipped-file tree-file: equal but for the Windows line endings
  cmp -s <(tr -d '\r' <"$1") <(tr -d '\r' <"$2")
}
for f in README.txt CHANGES.txt PinshotLister.ini.sample pluginst.inf; do
  check "$f is the tree's dist-files/$f" same_text "$work/$f" "$root/dist-files/$f"
done
check "CHANGES.txt starts with the version $version" test "$(sed -n 4p "$work/CHANGES.txt" | tr -d '\r')" = "$version"
options_tests="$root/build/native/tests/foundation_tests"
if [ -x "$options_tests" ]; then
  check "the settings sample names every key of the settings loader" \
    sh -c "'$options_tests' --gtest_filter=Options.SampleFileListsEverySettingKey >/dev/null"
fi

system_dlls='^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|oleaut32|comctl32|uxtheme|wininet|shlwapi|ntdll|comdlg32|version|ws2_32|dwmapi|msimg32|api-ms-win-[a-z0-9-]+)\.dll$'
objdump_of() { case $(file -b "$1") in *x86-64*) echo x86_64-w64-mingw32-objdump ;; *) echo i686-w64-mingw32-objdump ;; esac; }
only_system_dlls() {
  local bad
  bad=$("$(objdump_of "$1")" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls")
  [ -z "$bad" ] || { echo "  $1 imports: $bad"; return 1; }
}
has_version() {  # the version resource's strings are UTF-16; read whole (grep -q would cut the pipe)
  local text
  text=$(strings -e l "$1")
  grep -qx PinshotLister <<<"$text" && grep -qx "$version" <<<"$text"
}
exports_exactly_lister_names() {
  local names
  names=$("$(objdump_of "$1")" -p "$1" | awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/\]/{print $NF} f&&/^$/{exit}' | sort | tr '\n' ' ')
  [ "$names" = "ListCloseWindow ListGetDetectString ListLoad ListLoadNext ListLoadNextW ListLoadW ListSendCommand ListSetDefaultParams " ] ||
    { echo "  $1 exports: $names"; return 1; }
}
for f in PinshotLister.wlx PinshotLister.wlx64 PinshotListerLauncher.exe PinshotListerLauncher32.exe pinshot-scan.exe pinshot-scan32.exe; do
  check "$f imports only Windows system DLLs" only_system_dlls "$work/$f"
  check "$f carries the version resource $version" has_version "$work/$f"
done
check "PinshotLister.wlx64 is 64-bit" sh -c "file -b '$work/PinshotLister.wlx64' | grep -q x86-64"
check "PinshotLister.wlx is 32-bit" sh -c "file -b '$work/PinshotLister.wlx' | grep -q 'Intel 80386'"
check "PinshotListerLauncher.exe is 64-bit" sh -c "file -b '$work/PinshotListerLauncher.exe' | grep -q x86-64"
check "PinshotListerLauncher32.exe is 32-bit" sh -c "file -b '$work/PinshotListerLauncher32.exe' | grep -q 'Intel 80386'"
check "pinshot-scan.exe is a 64-bit console program" sh -c "file -b '$work/pinshot-scan.exe' | grep -q 'console) x86-64'"
check "pinshot-scan32.exe is a 32-bit console program" sh -c "file -b '$work/pinshot-scan32.exe' | grep -q 'console) Intel 80386'"
for f in PinshotLister.wlx PinshotLister.wlx64; do
  check "$f exports exactly the eight Lister names" exports_exactly_lister_names "$work/$f"
done

mkdir -p "$root/build"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="release" tests="%d" failures="%d">\n%s</testsuite>\n' \
  $((passed + failed)) "$failed" "$cases" >"$report"
echo "release: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
