#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The X session must use only the server it started. Another server holds the number the session
# would take next, visible only through its abstract socket (no lock file, no socket file), as a
# server outside a shared network namespace is. The session then starts on a number of its own,
# and a suite that presses keys and opens windows there reaches nothing of the other server.
#   occupied-display-test.sh XHARNESS_TEST
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
suite=${1:?usage: $0 XHARNESS_TEST}

work=$(mktemp -d)
occupant=""
watchers=()
cleanup() {
  for pid in "${watchers[@]}"; do kill "$pid" 2>/dev/null; done
  "$here/xsession.sh" stop "$work/session" >/dev/null 2>&1
  if [ -n "$occupant" ]; then kill "$occupant" 2>/dev/null; wait "$occupant" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The other server, on the lowest free number: the one Xvfb would give the session now.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/occupant-number" \
  </dev/null >"$work/occupant.log" 2>&1 &
occupant=$!
for _ in $(seq 100); do
  grep -qx '[0-9][0-9]*' "$work/occupant-number" 2>/dev/null && break
  sleep 0.1
done
n=$(cat "$work/occupant-number")
[ -n "$n" ] || fail "the other server did not start: $(cat "$work/occupant.log")"
taken=":$n"
# Only its abstract socket is left: this namespace's files no longer tell the number is taken.
rm -f "/tmp/.X11-unix/X$n" "/tmp/.X$n-lock"
xdpyinfo -display "$taken" >/dev/null 2>&1 || fail "the other server does not answer on $taken"

# Everything that reaches the other server is written down: windows made on it, and keys and
# clicks into a window that covers its whole screen.
xev -display "$taken" -root -event substructure >"$work/occupant-windows" 2>&1 &
watchers+=($!)
xev -display "$taken" -geometry 640x480+0+0 -event keyboard -event button -event mouse \
  >"$work/occupant-input" 2>&1 &
watchers+=($!)
sleep 1
windows_before=$(wc -l <"$work/occupant-windows")
input_before=$(wc -l <"$work/occupant-input")

"$here/xsession.sh" start "$work/session" >/dev/null || fail "no session started"
display=$(cat "$work/session/display")
echo "other server on $taken, the session on $display"
[ "$display" != "$taken" ] || fail "the session took the other server's number $taken"
size=$(xdpyinfo -display "$display" | sed -n 's/ *dimensions: *\([0-9x]*\) pixels.*/\1/p')
[ "$size" = 1024x768 ] || fail "the session's display $display shows a ${size} screen, not its own"
if xprop -display "$taken" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  fail "the session's window manager runs on the other server"
fi

# Key presses, menus and a file dialog, on the session's display only.
DISPLAY=$display GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$suite" \
  --gtest_filter='*Shortcut*:*OtherKeysReachOnKeyDown*:*OpenDialogTakesATypedPath*' ||
  fail "the suite failed on the session's display"

sleep 0.5
made=$(tail -n +$((windows_before + 1)) "$work/occupant-windows" | grep -cE '^(CreateNotify|MapNotify)')
[ "$made" -eq 0 ] || fail "$made windows were made or mapped on the other server"
pressed=$(tail -n +$((input_before + 1)) "$work/occupant-input" |
  grep -cE '^(KeyPress|KeyRelease|ButtonPress|ButtonRelease|MotionNotify)')
[ "$pressed" -eq 0 ] || fail "$pressed key or pointer events reached the other server"
echo "the session kept to its own server"
