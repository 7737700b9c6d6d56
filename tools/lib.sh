# The shared steps of the project's scripts; sourced, defines functions and
# sets root (the source tree) and deps_dir. Messages name the calling script.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The dependency cache outside the source tree (the Windows libraries and the
# emulated PC). The build finds it by the same rule.
deps_dir=${PINSHOT_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pinshotlister-deps}

# Progress lines go to stdout, or to stderr where step_fd=2 (scripts whose
# stdout is their result).
step() { printf '== %s\n' "$*" >&"${step_fd:-1}"; }
die() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; exit 1; }

as_root() {  # command...: through sudo unless already root
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The Unix path as Wine's Windows programs see it (Z: is the Unix root).
windows_path() { printf 'Z:%s\n' "${1//\//\\}"; }

# --- Installing and building ---

install_packages() {  # the Debian packages
  step "installing what is missing"
  "$root/tools/install-deps.sh" || die "package installation failed"
}

# Debian packages and the static Windows libraries.
install_everything() {
  install_packages
  step "Windows libraries"
  "$root/tools/build-windows-deps.sh" win64 >/dev/null || die "building the 64-bit Windows libraries failed"
  "$root/tools/build-windows-deps.sh" win32 >/dev/null || die "building the 32-bit Windows libraries failed"
}

build_preset() {  # preset [jobs [target...]]; all targets without any
  local preset=$1 jobs=${2:-$(nproc)} log=$root/build-$1.log targets=()
  shift 2 2>/dev/null || shift $#
  [ $# -gt 0 ] && targets=(--target "$@")
  step "building $preset"
  # Presets are read from the working folder.
  (cd "$root" && cmake --preset "$preset") >"$log" 2>&1 || { cat "$log"; die "configuring $preset failed"; }
  (cd "$root" && cmake --build --preset "$preset" -j "$jobs" "${targets[@]}") >>"$log" 2>&1 ||
    { grep -E 'error|FAILED' -A5 "$log" | head -60; die "building $preset failed"; }
  rm -f "$log"
}

# --- The local tile server ---

# Starts tools/tileserver.py on a free loopback port: sets tileserver_port and
# tileserver_pid; fails when it gives no port within ten seconds.
tileserver_pid= tileserver_port=
start_tileserver() {
  local portfile
  portfile=$(mktemp)
  python3 "$root/tools/tileserver.py" --port 0 >"$portfile" &
  tileserver_pid=$!
  for _ in $(seq 100); do
    tileserver_port=$(head -n 1 "$portfile")
    [ -n "$tileserver_port" ] && break
    kill -0 "$tileserver_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$portfile"
  [ -n "$tileserver_port" ]
}

# The stop functions always succeed: they run in exit traps, also under set -e.
stop_tileserver() {
  [ -n "$tileserver_pid" ] || return 0
  kill "$tileserver_pid" 2>/dev/null || true
  wait "$tileserver_pid" 2>/dev/null || true
  tileserver_pid=
}

# --- The X display and Wine ---

# Xvfb on a free display number, exported as DISPLAY, of screen_size
# (WIDTHxHEIGHT, default 1600x1000). stop_display ends it.
xvfb_pid=
start_display() {
  local n
  for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || break; done
  Xvfb ":$n" -screen 0 "${screen_size:-1600x1000}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  sleep 1
}

stop_display() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# The project-local Wine prefix, and the Wine loaders to use: PINSHOT_WINE runs
# 64-bit programs, PINSHOT_WINE32 32-bit ones (empty when no Wine here can).
# Debian's "wine" starts the 32-bit loader, which cannot run where the
# processor runs no 32-bit code; the 64-bit loader runs 64-bit programs there,
# and 32-bit ones run in the emulated PC of tools/build-vm32.sh.
use_wine() {
  export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    PINSHOT_WINE=wine
    PINSHOT_WINE32=wine
  else
    PINSHOT_WINE=/usr/lib/wine/wine64
    PINSHOT_WINE32=
  fi
}

# Wine with a persistent wineserver, and Xvfb when there is no display (or
# when $1 is "headless"). stop_wine undoes it.
start_wine() {
  use_wine
  if [ -z "${DISPLAY:-}" ] || [ "${1:-}" = headless ]; then
    start_display
  fi
  local server
  server=$(dirname "$PINSHOT_WINE")/wineserver
  [ -x "$server" ] || server=wineserver
  [ -d "$WINEPREFIX" ] || timeout 300 "$PINSHOT_WINE" wineboot -i </dev/null >/dev/null 2>&1
  setsid "$server" -p 60 </dev/null >/dev/null 2>&1 &
  timeout 120 "$PINSHOT_WINE" cmd /c exit </dev/null >/dev/null 2>&1
}

stop_wine() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  stop_display
}
