#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The program on an X server with no window manager: nobody answers a full-screen request there,
# so F11 must cover the screen by the window's own bounds, and F11 again, Escape, and fifty fast
# presses must bring back exactly the bounds from before.
#   no-window-manager-test.sh PATH/vidorra
# Needs Xvfb, xdotool, xwininfo and ImageMagick; exits 77 when one is missing (1 under CI). The
# full screen's picture goes to VIDORRA_SCREENSHOT_DIR when it is set.
set -uo pipefail
program=${1:?usage: no-window-manager-test.sh PATH/vidorra}
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"

for tool in Xvfb xdotool xwininfo import; do
  if ! command -v "$tool" >/dev/null; then
    echo "no-window-manager test: $tool is not installed" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vidorra-nowm-XXXXXX") || exit 1
mkdir -p "$work/home"
server="" app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" \
  </dev/null >"$work/xvfb.log" 2>&1 &
server=$!
until_true 10 grep -qx '[0-9][0-9]*' "$work/displayfd" || { echo "FAIL no X server" >&2; exit 1; }
export DISPLAY=":$(cat "$work/displayfd")" HOME=$work/home XDG_CONFIG_HOME=$work/home
export XDG_DATA_HOME=$work/home GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY XAUTHORITY

"$program" </dev/null >"$work/program.log" 2>&1 &
app=$!
window=""
found() { window=$(xdotool search --onlyvisible --name '^Vidorra$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
until_true 20 found || { echo "FAIL the program showed no window" >&2; cat "$work/program.log"; exit 1; }
geometry() {
  xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
sleep 1
windowed=$(geometry)
read -r left top width height <<<"$windowed"
# With no window manager the keyboard follows the pointer.
xdotool mousemove $((left + width / 2)) $((top + height / 2))
sleep 0.3
screen="0 0 1024 768"
covers() { [ "$(geometry)" = "$screen" ]; }
restored() { [ "$(geometry)" = "$windowed" ]; }

check "the window comes up centred" equal "$left $top" "$(((1024 - width) / 2)) $(((768 - height) / 2))"
for leave in F11 Escape; do
  xdotool key F11
  check "F11 covers the screen ($leave to leave)" until_true 10 covers
  import -window root "${VIDORRA_SCREENSHOT_DIR:-$work}/no-window-manager-fullscreen.png" 2>/dev/null
  xdotool key "$leave"
  check "$leave gives back exactly the bounds before" until_true 10 restored
done
xdotool key --delay 6 $(printf 'F11 %.0s' $(seq 50))
check "fifty fast F11 presses end at exactly the bounds before" until_true 10 restored
sleep 1
check "and it stays there" restored
xdotool key --delay 6 $(printf 'F11 %.0s' $(seq 51))
check "fifty-one end in full screen" until_true 10 covers
xdotool key Escape
check "Escape then gives back the bounds before" until_true 10 restored
xdotool key alt+F4
ended() { ! kill -0 "$app" 2>/dev/null; }
check "Alt+F4 ends the program" until_true 10 ended
[ "$failures" -eq 0 ] && echo "all checks passed"
[ "$failures" -eq 0 ]
