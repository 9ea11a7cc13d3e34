#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs one command on a desktop of its own: an X server, a session bus, a HOME and a runtime
# folder of its own, the desktop's window manager and, on X servers, a 32-px panel that
# reserves its strip of the screen.
#   desktop.sh DESKTOP PANEL COMMAND [ARGS...]
# DESKTOP: openbox, mutter, kwin, xfwm4 (each on an X server) or mutter-wayland (mutter's
# headless Wayland session, the command on its Xwayland, no panel). PANEL: the xharness_panel
# program. Exits with the command's status; 77 when the desktop is not installed (a failure
# under CI).
# VIDORRA_DESKTOP_LAYOUT chooses the monitors:
#   single        one 1024x768 monitor on Xvfb (the default)
#   side-by-side  two 1024x768, the second right of the primary
#   above         two 1024x768, the second above the primary
#   left          two 1024x768, the second left of the primary
#   mixed         a 1280x1024 primary, a 1024x768 second right of it
# Two monitors are real RandR outputs of Xorg's dummy driver, which GDK and every window
# manager see. On mutter-wayland each is one of mutter's virtual monitors, which it puts side by
# side in their order, the first the primary (so single, side-by-side and mixed only); Xwayland's
# outputs show them to GDK as on X. VIDORRA_DESKTOP_PANEL puts the panel at the top (the
# default), bottom or left: on the primary monitor where that edge is the screen's, else on the
# second (struts count from the screen's edges). The command gets VIDORRA_TEST_DESKTOP,
# VIDORRA_TEST_LAYOUT, VIDORRA_TEST_MONITORS (WIDTHxHEIGHT+X+Y each, the primary first),
# VIDORRA_TEST_PANEL (the panel's thickness), VIDORRA_TEST_PANEL_EDGE and VIDORRA_TEST_PANEL_RECT
# (the strip as "X Y WIDTH HEIGHT").
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 3 ] || { echo "usage: $0 DESKTOP PANEL COMMAND [ARGS...]" >&2; exit 2; }
desktop=$1
panel=$2
shift 2
readonly panel_height=32
layout=${VIDORRA_DESKTOP_LAYOUT:-single}
panel_edge=${VIDORRA_DESKTOP_PANEL:-top}
# The monitors, primary first: WIDTHxHEIGHT+X+Y each.
case $layout in
  single) monitors=(1024x768+0+0) ;;
  side-by-side) monitors=(1024x768+0+0 1024x768+1024+0) ;;
  above) monitors=(1024x768+0+768 1024x768+0+0) ;;
  left) monitors=(1024x768+1024+0 1024x768+0+0) ;;
  mixed) monitors=(1280x1024+0+0 1024x768+1280+0) ;;
  *) echo "$0: unknown layout $layout" >&2; exit 2 ;;
esac
case $panel_edge in
  top | bottom | left) ;;
  *) echo "$0: unknown panel edge $panel_edge" >&2; exit 2 ;;
esac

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
  case $layout in
    single | side-by-side | mixed) ;;
    *) echo "$0: mutter-wayland puts its monitors side by side, not as $layout" >&2; exit 2 ;;
  esac
  command -v Xwayland >/dev/null || missing Xwayland
  [ "$layout" = single ] || command -v xrandr >/dev/null || missing xrandr
elif [ "$layout" = single ]; then
  command -v Xvfb >/dev/null || missing Xvfb
else
  for tool in Xorg xrandr; do command -v "$tool" >/dev/null || missing "$tool"; done
  [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || missing "Xorg's dummy video driver"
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
# The size, place and far corner of one WIDTHxHEIGHT+X+Y.
geometry() {
  local g=$1
  w=${g%%x*} g=${g#*x}
  h=${g%%+*} g=${g#*+}
  x=${g%%+*} y=${g#*+}
  right=$((x + w)) bottom=$((y + h))
}
# The screen's size: the box around the monitors, which start at 0, 0.
screen_w=0 screen_h=0
for m in "${monitors[@]}"; do
  geometry "$m"
  ((right > screen_w)) && screen_w=$right
  ((bottom > screen_h)) && screen_h=$bottom
done
# The panel's monitor, and its strip there.
panel_monitor="" panel_rect=""
for m in "${monitors[@]}"; do
  geometry "$m"
  case $panel_edge in
    top) ((y == 0)) || continue; panel_rect="$x $y $w $panel_height" ;;
    bottom) ((bottom == screen_h)) || continue; panel_rect="$x $((bottom - panel_height)) $w $panel_height" ;;
    left) ((x == 0)) || continue; panel_rect="$x $y $panel_height $h" ;;
  esac
  panel_monitor="$x $y $w $h"
  break
done
[ -n "$panel_monitor" ] || { echo "$0: no monitor of $layout has its $panel_edge edge on the screen's" >&2; exit 2; }

# The work area the window manager announces for the first workspace, as X Y WIDTH HEIGHT. Every
# window manager here takes a strip along the screen's edge off it once it has taken in the
# panel's strut.
workarea() {
  xprop -display "$DISPLAY" -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' |
    cut -d, -f1-4 | tr -d ,
}
panel_reserved() {
  local ax ay ah
  read -r ax ay _ ah <<<"$(workarea)"
  [ -n "$ah" ] || return 1
  case $panel_edge in
    top) ((ay == panel_height)) ;;
    bottom) ((ay + ah == screen_h - panel_height)) ;;
    left) ((ax == panel_height)) ;;
  esac
}

start_xvfb() {
  # The number Xvfb chose and reported, never one that merely answers.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$dir/displayfd" </dev/null >"$dir/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for grep -qx '[0-9][0-9]*' "$dir/displayfd" || fail "no X server started"
  export DISPLAY=":$(cat "$dir/displayfd")"
}

start_xorg() {
  cat >"$dir/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 262144
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 4096
  EndSubSection
EndSection
CONF
  Xorg -config "$dir/xorg.conf" -logfile "$dir/xorg.log" -displayfd 3 -nolisten tcp -noreset \
    3>"$dir/displayfd" </dev/null >"$dir/xorg-output.log" 2>&1 &
  pids+=($!)
  wait_for grep -qx '[0-9][0-9]*' "$dir/displayfd" || fail "no X server started"
  export DISPLAY=":$(cat "$dir/displayfd")"
  apply_layout
}

# Each output DUMMYn shows one monitor at its place; the first is the primary. Set once the
# server runs, and again once the window manager does: mutter lays the outputs out its own way
# when it starts.
apply_layout() {
  local i args=()
  for i in "${!monitors[@]}"; do
    geometry "${monitors[i]}"
    # Refused where the output has the mode already; --mode below fails where it has none.
    xrandr --addmode "DUMMY$i" "${w}x$h" 2>/dev/null || true
    args+=(--output "DUMMY$i" --mode "${w}x$h" --pos "${x}x$y")
    ((i == 0)) && args+=(--primary)
  done
  xrandr --fb "${screen_w}x$screen_h" "${args[@]}" || fail "xrandr could not set $layout"
  wait_for layout_shown DUMMY || fail "the X server does not show the monitors of $layout"
}
# xrandr --listmonitors shows each monitor as WIDTH/mmxHEIGHT/mm+X+Y, on the output named by
# the prefix and its index.
layout_shown() {
  local i list output=$1
  list=$(xrandr --listmonitors) || return 1
  [ "$(head -n 1 <<<"$list")" = "Monitors: ${#monitors[@]}" ] || return 1
  for i in "${!monitors[@]}"; do
    geometry "${monitors[i]}"
    grep -Eq " ${w}/[0-9]+x${h}/[0-9]+\+${x}\+${y} +$output$i\$" <<<"$list" || return 1
  done
}

start_x() {
  if [ "$layout" = single ]; then start_xvfb; else start_xorg; fi
}

start_wayland() {
  local name=vidorra-test-$$
  # Xwayland is started with the session and named in mutter's output.
  local m args=()
  for m in "${monitors[@]}"; do args+=(--virtual-monitor "${m%%+*}"); done
  mutter --wayland --headless "${args[@]}" --wayland-display="$name" \
    </dev/null >"$dir/mutter.log" 2>&1 &
  pids+=($!)
  wait_for grep -q 'Using public X11 display' "$dir/mutter.log" || fail "mutter showed no X display"
  export DISPLAY
  DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/mutter.log" | head -n 1)
  local auth
  auth=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth*' | head -n 1)
  [ -n "$auth" ] && export XAUTHORITY=$auth
  if [ "$layout" != single ]; then
    wait_for layout_shown XWAYLAND || fail "Xwayland does not show the monitors of $layout"
  fi
}

case $desktop in
  openbox)
    start_x
    openbox --config-file "$here/openbox-rc.xml" --sm-disable </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  mutter)
    start_x
    XDG_CURRENT_DESKTOP=GNOME mutter --x11 --replace --sm-disable </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  kwin)
    start_x
    XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=xcb kwin_x11 --replace </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  xfwm4)
    start_x
    XDG_CURRENT_DESKTOP=XFCE xfwm4 --replace --sm-client-disable </dev/null >"$dir/wm.log" 2>&1 &
    pids+=($!)
    ;;
  mutter-wayland)
    export XDG_CURRENT_DESKTOP=GNOME
    start_wayland
    ;;
esac
wait_for wm_ready || fail "the window manager did not start"
[ "$layout" = single ] || [ "$desktop" = mutter-wayland ] || apply_layout

if [ "$desktop" != mutter-wayland ]; then
  # shellcheck disable=SC2086 # the monitor's four numbers
  "$panel" "$panel_height" "$panel_edge" $panel_monitor </dev/null >"$dir/panel.log" 2>&1 &
  pids+=($!)
  wait_for panel_reserved || fail "the window manager did not reserve the panel's strip"
  export VIDORRA_TEST_PANEL=$panel_height VIDORRA_TEST_PANEL_EDGE=$panel_edge
  export VIDORRA_TEST_PANEL_RECT=$panel_rect
fi
say "DISPLAY=$DISPLAY"
export VIDORRA_TEST_DESKTOP=$desktop VIDORRA_TEST_LAYOUT=$layout
export VIDORRA_TEST_MONITORS="${monitors[*]}"
"$@"
