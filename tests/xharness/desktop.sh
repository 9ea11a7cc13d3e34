#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one command on a desktop of its own: an X server, a session bus, a HOME and a runtime
# folder of its own, the desktop's window manager and, on X servers, a 32-px panel that
# reserves its strip of the screen.
#   desktop.sh DESKTOP PANEL COMMAND [ARGS...]
# DESKTOP: openbox, mutter, kwin, xfwm4 (each on Xvfb) or mutter-wayland (mutter's headless
# Wayland session, the command on its Xwayland, no panel). PANEL: the xharness_panel program.
# Exits with the command's status; 77 when the desktop is not installed (a failure under CI).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 3 ] || { echo "usage: $0 DESKTOP PANEL COMMAND [ARGS...]" >&2; exit 2; }
desktop=$1
panel=$2
shift 2
readonly panel_height=32

say() { echo "desktop $desktop: $*" >&2; }

missing() {
  if [ "${CI:-}" = true ]; then
    say "$1 is not installed"
    exit 1
  fi
  say "skipped: $1 is not installed"
  exit 77
}

case $desktop in
  openbox) need=openbox ;;
  mutter | mutter-wayland) need=mutter ;;
  kwin) need=kwin_x11 ;;
  xfwm4) need=xfwm4 ;;
  *) echo "$0: unknown desktop $desktop" >&2; exit 2 ;;
esac
for tool in "$need" dbus-run-session xprop; do command -v "$tool" >/dev/null || missing "$tool"; done
if [ "$desktop" = mutter-wayland ]; then
  command -v Xwayland >/dev/null || missing Xwayland
else
  command -v Xvfb >/dev/null || missing Xvfb
fi

# The session's own bus: started by dbus-run-session, ended with it. What the bus starts
# carries the session's mark in its environment, so that it can be found and ended too.
if [ -z "${VIDORRA_DESKTOP_SESSION:-}" ]; then
  VIDORRA_DESKTOP_SESSION=$$-$RANDOM$RANDOM exec dbus-run-session -- "$0" "$desktop" "$panel" "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/vidorra-desktop-XXXXXX") || exit 1
mkdir -p "$dir"/home/{.config,.cache,.local/share} "$dir/runtime"
chmod 700 "$dir/runtime"
export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache
export XDG_DATA_HOME=$dir/home/.local/share XDG_RUNTIME_DIR=$dir/runtime
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER

pids=()
alive() { [ -n "$1" ] && [ -d "/proc/$1" ]; }
end_process() {
  local pid=$1
  alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do alive "$pid" || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# The services the bus started for the desktop (kwin has it start kglobalaccel, xfwm4 xfconfd)
# would outlive it and hold the caller's output open: ended here. The bus itself, the other
# child of dbus-run-session, is ended by dbus-run-session.
end_session_services() {
  local proc pid
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    [ "$pid" != $$ ] && [ "$pid" != "$PPID" ] || continue
    grep -qzxF "VIDORRA_DESKTOP_SESSION=$VIDORRA_DESKTOP_SESSION" "$proc/environ" 2>/dev/null ||
      continue
    [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" != "$PPID" ] || continue
    end_process "$pid"
  done
}
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do end_process "${pids[i]}"; done
  end_session_services
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

fail() {
  say "$1"
  for log in "$dir"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 20 "$log" >&2
  done
  exit 1
}

# Waits up to ten seconds for a condition.
wait_for() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
wm_ready() { xprop -display "$DISPLAY" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# The work area's top is below the panel once the window manager has taken in its strut.
panel_reserved() {
  xprop -display "$DISPLAY" -root _NET_WORKAREA 2>/dev/null |
    grep -Eq "= [0-9]+, $panel_height, "
}

start_xvfb() {
  # The number Xvfb chose and reported, never one that merely answers.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$dir/displayfd" </dev/null >"$dir/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for grep -qx '[0-9][0-9]*' "$dir/displayfd" || fail "no X server started"
  export DISPLAY=":$(cat "$dir/displayfd")"
}

start_wayland() {
  local name=vidorra-test-$$
  # Xwayland is started with the session and named in mutter's output.
  mutter --wayland --headless --virtual-monitor 1024x768 --wayland-display="$name" \
    </dev/null >"$dir/mutter.log" 2>&1 &
  pids+=($!)
  wait_for grep -q 'Using public X11 display' "$dir/mutter.log" || fail "mutter showed no X display"
  export DISPLAY
  DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/mutter.log" | head -n 1)
  local auth
  auth=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth*' | head -n 1)
  [ -n "$auth" ] && export XAUTHORITY=$auth
}

case $desktop in
  openbox)
    start_xvfb
    openbox --config-file "$here/openbox-rc.xml" --sm-disable </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  mutter)
    start_xvfb
    XDG_CURRENT_DESKTOP=GNOME mutter --x11 --replace --sm-disable </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  kwin)
    start_xvfb
    XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=xcb kwin_x11 --replace </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  xfwm4)
    start_xvfb
    XDG_CURRENT_DESKTOP=XFCE xfwm4 --replace --sm-client-disable </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  mutter-wayland)
    export XDG_CURRENT_DESKTOP=GNOME
    start_wayland
    ;;
esac
wait_for wm_ready || fail "the window manager did not start"

if [ "$desktop" != mutter-wayland ]; then
  "$panel" "$panel_height" </dev/null >"$dir/panel.log" 2>&1 &
  pids+=($!)
  wait_for panel_reserved || fail "the window manager did not reserve the panel's strip"
  export VIDORRA_TEST_PANEL=$panel_height
fi

say "DISPLAY=$DISPLAY"
export VIDORRA_TEST_DESKTOP=$desktop
"$@"
