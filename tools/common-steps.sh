# Sourced by ./test.sh and ./run.sh: the shared set-up steps. Expects $root
# (the source tree) and the functions step and die of the calling script.

# Debian packages and the static Windows libraries.
install_everything() {
  step "installing what is missing"
  tools/install-deps.sh || die "package installation failed"
  step "Windows libraries"
  tools/build-windows-deps.sh win64 >/dev/null || die "building the 64-bit Windows libraries failed"
  tools/build-windows-deps.sh win32 >/dev/null || die "building the 32-bit Windows libraries failed"
}

build_preset() {  # preset [jobs [target...]]; all targets without any
  local preset=$1 jobs=${2:-$(nproc)} log="build-$1.log" targets=()
  shift 2 2>/dev/null || shift $#
  [ $# -gt 0 ] && targets=(--target "$@")
  step "building $preset"
  cmake --preset "$preset" >"$log" 2>&1 || { cat "$log"; die "configuring $preset failed"; }
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}" >>"$log" 2>&1 || { grep -E 'error|FAILED' -A5 "$log" | head -60; die "building $preset failed"; }
  rm -f "$log"
}

# Wine with the project-local prefix and a persistent wineserver, and Xvfb when
# there is no display (or when $1 is "headless"). stop_wine undoes it.
xvfb_pid=
start_wine() {
  source tools/wine-env.sh
  if [ -z "${DISPLAY:-}" ] || [ "${1:-}" = headless ]; then
    local n
    for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || break; done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    sleep 1
  fi
  local server
  server=$(dirname "$PINSHOT_WINE")/wineserver
  [ -x "$server" ] || server=wineserver
  [ -d "$WINEPREFIX" ] || timeout 300 "$PINSHOT_WINE" wineboot -i </dev/null >/dev/null 2>&1
  setsid "$server" -p 60 </dev/null >/dev/null 2>&1 &
  timeout 120 "$PINSHOT_WINE" cmd /c exit </dev/null >/dev/null 2>&1
}

stop_wine() {
  timeout 30 wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}
