#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# An X session for the real-window tests: Xvfb with openbox on a display number Xvfb chose.
#   xsession.sh start DIR [WIDTHxHEIGHT]   starts both (1024x768 by default); DIR/display then
#                                          holds the DISPLAY value
#   xsession.sh stop DIR    ends both and waits until they are gone
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

die() {
  echo "xsession: $*" >&2
  exit 1
}

alive() { [ -n "$1" ] && [ -d "/proc/$1" ]; }

# Ends a process of ours and waits, up to five seconds, before it is killed outright.
end_process() {
  local pid=$1
  alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    alive "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  for _ in $(seq 20); do
    alive "$pid" || return 0
    sleep 0.1
  done
  echo "xsession: process $pid did not end" >&2
}

wm_running() {
  xprop -display "$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

start() {
  local dir=$1 size=${2:-1024x768}
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || die "no screen size: $size"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/xvfb.pid" ] && alive "$(cat "$dir/xvfb.pid")"; then
    die "a session is already running for $dir (display $(cat "$dir/display" 2>/dev/null))"
  fi
  rm -f "$dir/display" "$dir/xvfb.pid" "$dir/openbox.pid"
  command -v Xvfb >/dev/null || die "Xvfb is not installed"
  command -v openbox >/dev/null || die "openbox is not installed"

  # Xvfb picks the number itself and writes it to the descriptor once it listens on every
  # transport of it. Guessing a free number and then asking whichever server answers there can
  # reach someone else's server where the abstract socket namespace is shared.
  local xvfb display=""
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$dir/displayfd" </dev/null >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    alive "$xvfb" || break
    if grep -qx '[0-9][0-9]*' "$dir/displayfd" 2>/dev/null; then
      display=":$(cat "$dir/displayfd")"
      break
    fi
    sleep 0.1
  done
  rm -f "$dir/displayfd"
  if [ -z "$display" ]; then
    end_process "$xvfb"
    die "no X server could be started (see $dir/xvfb.log)"
  fi
  echo "$xvfb" >"$dir/xvfb.pid"

  # openbox keeps a log and its settings under the XDG folders: the session's own, never the user's.
  mkdir -p "$dir/openbox-home"
  DISPLAY=$display HOME=$dir/openbox-home XDG_CACHE_HOME=$dir/openbox-home/.cache \
    XDG_CONFIG_HOME=$dir/openbox-home/.config XDG_DATA_HOME=$dir/openbox-home/.local/share \
    openbox --config-file "$here/openbox-rc.xml" --sm-disable \
    </dev/null >"$dir/openbox.log" 2>&1 &
  local wm=$!
  echo "$wm" >"$dir/openbox.pid"
  for _ in $(seq 100); do
    alive "$wm" || break
    if wm_running "$display"; then
      echo "$display" >"$dir/display"
      echo "DISPLAY=$display"
      return 0
    fi
    sleep 0.1
  done
  end_process "$wm"
  end_process "$xvfb"
  rm -f "$dir/xvfb.pid" "$dir/openbox.pid"
  die "openbox did not start (see $dir/openbox.log)"
}

stop() {
  local dir=$1
  [ -d "$dir" ] || return 0
  if [ -f "$dir/openbox.pid" ]; then end_process "$(cat "$dir/openbox.pid")"; fi
  if [ -f "$dir/xvfb.pid" ]; then end_process "$(cat "$dir/xvfb.pid")"; fi
  rm -f "$dir/display" "$dir/xvfb.pid" "$dir/openbox.pid"
  rm -rf "$dir/openbox-home"
}

case "${1:-}" in
  start) [ $# -eq 2 ] || [ $# -eq 3 ] || die "usage: $0 start DIR [WIDTHxHEIGHT]"; start "${@:2}" ;;
  stop) [ $# -eq 2 ] || die "usage: $0 stop DIR"; stop "$2" ;;
  *) die "usage: $0 start DIR [WIDTHxHEIGHT] | stop DIR" ;;
esac
