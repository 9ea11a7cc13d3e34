#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# An X display for a script that needs one: the one of $DISPLAY when it is set, else an X session
# of the script's own (tests/harness/x11/xsession.sh: Xvfb with openbox).
#
# Sourced: x_session_enter DIR exports DISPLAY, starting a session kept in DIR when there is no
# DISPLAY; x_session_leave DIR ends the session of DIR if one was started there.

x_session_script=$(cd "$(dirname "${BASH_SOURCE[0]}")/../x11" && pwd)/xsession.sh

x_session_enter() {
  local dir=$1
  if [ -z "${DISPLAY:-}" ]; then
    "$x_session_script" start "$dir" >/dev/null || return 1
    DISPLAY=$(cat "$dir/display") || return 1
  fi
  export DISPLAY
}

x_session_leave() {
  local dir=$1
  [ -f "$dir/display" ] || return 0
  "$x_session_script" stop "$dir" >/dev/null 2>&1 || true
}
