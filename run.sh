#!/usr/bin/env bash
# Shows PATH (a photo, folder or manifest) with the Lister plug-in in the host
# simulator under Wine, as the file manager's Lister would, beside the
# simulated file manager's main window whose left panel lists the photos'
# folder: select photos on the map and watch the panel follow. Without PATH it
# shows a generated folder of sample photos. With a display the windows open;
# without one it runs under Xvfb, writes out/map.png of the viewer after tiles
# and thumbnails had a few seconds, presses Ctrl+Shift+S in the map, writes
# out/host.png of the main window and prints two summary lines.
#
#   ./run.sh [--tiles local] [--sync off|auto|manual] [--dpi N] [--wait SECONDS] [--headless] [PATH]
#
# --tiles local  map tiles from the local tile server (tools/tileserver.py)
#                instead of the network
# --sync         selection transfer to the panel: off, auto (follows the
#                map's selection and visible area) or manual (Ctrl+Shift+S,
#                the default)
# --dpi          the display's DPI for this run (96 to 480, default 96): set
#                as the Wine prefix's LogPixels (HKCU\Control Panel\Desktop)
#                before the simulator starts and put back afterwards; the
#                simulator sizes its windows for it and the headless screen
#                grows to hold them
# --headless     the screenshot run even when a display is available
# --wait         seconds before the screenshot (default 6)
#
# A bad option ends it with the usage line and exit code 2.
set -uo pipefail
source "$(dirname "$0")/tools/lib.sh"
cd "$root"
step_fd=2  # stdout carries the summary lines

usage_line="usage: ./run.sh [--tiles local] [--sync off|auto|manual] [--dpi N] [--wait SECONDS] [--headless] [PATH]"
bad_usage() { printf 'run.sh: %s\n%s\n' "$*" "$usage_line" >&2; exit 2; }
need_value() { [ "$2" -ge 2 ] || bad_usage "$1 needs a value"; }  # option remaining-argument-count

tiles=network sync=2 wait=6 headless= path= dpi=96
while [ $# -gt 0 ]; do
  case $1 in
    --tiles)
      need_value "$1" $#
      [ "$2" = local ] || bad_usage "--tiles takes 'local'"
      tiles=local; shift 2 ;;
    --sync)
      need_value "$1" $#
      case $2 in off) sync=0 ;; auto) sync=1 ;; manual) sync=2 ;; *) bad_usage "--sync takes off, auto or manual" ;; esac
      shift 2 ;;
    --wait)
      need_value "$1" $#
      [[ $2 =~ ^[0-9]+$ ]] || bad_usage "--wait takes a whole number of seconds"
      wait=$2; shift 2 ;;
    --dpi)
      need_value "$1" $#
      [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge 96 ] && [ "$2" -le 480 ] || bad_usage "--dpi takes a whole number from 96 to 480"
      dpi=$2; shift 2 ;;
    --headless) headless=1; shift ;;
    -*) bad_usage "unknown option $1" ;;
    *) [ -z "$path" ] || bad_usage "one PATH only"; path=$1; shift ;;
  esac
done
[ -z "${DISPLAY:-}" ] && headless=1
if [ -n "$path" ]; then
  [ -e "$path" ] || die "$path does not exist"
  path=$(realpath "$path")
fi

install_everything
jobs=$(nproc)
build_preset win64 "$jobs" PinshotLister PinshotHostSim

if [ -z "$path" ]; then
  path=$root/build/sample-photos
  if [ ! -f "$path/.complete" ] || [ ! -f "$path/Camera_after_Paris.jpg" ]; then
    build_preset native "$jobs" pinshot-samplephotos
    step "writing sample photos"
    rm -rf "$path"
    build/native/tools/pinshot-samplephotos "$path" >/dev/null || die "writing sample photos failed"
    touch "$path/.complete"
  fi
fi

# A run folder with the plug-in and the simulator; the settings file there
# belongs to this run (the plug-in writes the home position into it).
run_dir=$root/build/run
mkdir -p "$run_dir" out
cp build/win64/plugin/PinshotLister.wlx64 build/win64/plugin/PinshotHostSim.exe "$run_dir/"
printf '[PinshotLister]\r\nselectionSync=%s\r\n' "$sync" >"$run_dir/PinshotLister.ini"

# The display DPI of the run: Wine takes it from LogPixels when a program
# starts. The tests share the prefix and expect 96, so it is put back.
log_pixels_key='HKCU\Control Panel\Desktop'
set_log_pixels() {
  timeout 60 "$PINSHOT_WINE" reg add "$log_pixels_key" /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
}

cleanup() {
  [ "$dpi" = 96 ] || set_log_pixels 96
  stop_tileserver
  stop_wine
}
trap cleanup EXIT
# The windows at the run's DPI side by side, with room to spare.
screen_size="$(( (1600 * dpi + 95) / 96 + 64 ))x$(( (800 * dpi + 95) / 96 + 200 ))"

if [ "$tiles" = local ]; then
  start_tileserver || die "the local tile server did not start"
  printf 'standardTileEndpoint=http://127.0.0.1:%s/{z}/{x}/{y}.png\r\nrequestDelayMs=15\r\n' \
    "$tileserver_port" >>"$run_dir/PinshotLister.ini"
fi

if [ -n "$headless" ]; then
  start_wine headless
  set_log_pixels "$dpi" || die "cannot set the display DPI"
  step "showing $path (screenshot after $wait s)"
  rm -f out/map.png out/host.png
  timeout $((wait + 120)) "$PINSHOT_WINE" "$run_dir/PinshotHostSim.exe" --wait "$wait" --dpi "$dpi" \
    --screenshot "$(windows_path "$root/out/map.png")" --host-screenshot "$(windows_path "$root/out/host.png")" \
    "$(windows_path "$path")" </dev/null | tr -d '\r'
  [ -f out/map.png ] && [ -f out/host.png ] || die "no screenshot was written"
  echo "screenshots: out/map.png, out/host.png"
else
  start_wine
  set_log_pixels "$dpi" || die "cannot set the display DPI"
  step "showing $path"
  "$PINSHOT_WINE" "$run_dir/PinshotHostSim.exe" --dpi "$dpi" "$(windows_path "$path")" </dev/null
fi
