#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the Wine scripts that drive vidorra.exe's real window share: finding the main window and
# its caption and geometry, key presses for it, the Open dialog, and ending what they started.
# Sourced after checks.sh, by a script that keeps its scratch folder in $work and the program's
# Wine process in $pid, and defines:
#   player_processes  lists the player processes it sees, one a line (how it sees them is its
#                     own); fails when it cannot look
#   show_state        prints what helps to understand a failure (called by fatal)
#   cleanup_own       optional: ends what else it started, before $work goes (called by cleanup)
# open_tries and open_wait shape open_file; set them after sourcing to change them.

cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; fi
  if declare -F cleanup_own >/dev/null; then cleanup_own; fi
  rm -rf "$work"
}

# fatal WHAT: a check the rest cannot do without failed; the state, then the end (cleanup runs
# on the way out).
fatal() {
  echo "FAIL $*"
  show_state
  exit 1
}

# The first visible X window whose name matches the pattern; nothing while there is none.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
# The main window, by its caption: its X window in $win.
find_main() {
  win=$(window_named '^Vidorra( - .*)?$')
  [ -n "$win" ]
}
caption() { find_main && xdotool getwindowname "$win" 2>/dev/null; }
# "left top width height" of an X window; nothing when it is gone.
geometry() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
         /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {if (h != "") print x, y, w, h}'
}
# playing WINDOWS_PATH: the caption names the file.
playing() { [ "$(caption)" = "Vidorra - $1" ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
no_player_left() {
  local listed
  listed=$(player_processes) || return 1
  [ -z "$listed" ]
}

# press KEY...: key presses for the main window. Wine places its windows itself here (Managed=N,
# see wine-prefix.sh), and then the X focus does not come back to the main window when a dialog
# closes, as it would under Windows: it is given back before the keys.
press() {
  find_main && xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key "$@"
}
# A click into the middle of the main window.
click_main() {
  local X Y WIDTH HEIGHT
  find_main || return 1
  eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}

# The Open dialog, its X window in $dialog.
dialog_open() {
  dialog=$(window_named '^Open$')
  [ -n "$dialog" ]
}
# What X shows of windows named "Open", mapped or not, and where the keyboard is: for a failure.
describe_dialogs() {
  local w
  for w in $(xdotool search --name '^Open$' 2>/dev/null); do
    echo "     X window $w named Open: $(xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' | tr -s ' \n' ' ')"
  done
  echo "     X focus $(xdotool getwindowfocus 2>&1), main window ${win:-none}"
}
# open_file WINDOWS_PATH: Ctrl+O, the path typed into the Open dialog, Enter. Each Ctrl+O waits
# open_wait seconds for the dialog; up to open_tries of them, the later ones after a click into
# the window: once a message box has closed, Wine now and then makes another window the
# foreground one, and keys then go there. A script that can see Win32's windows defines
# dialog_pending: then no further Ctrl+O goes out while a dialog is there but not yet on X (on
# a busy machine the dialog's first showing takes a while), which a click and a key would only
# disturb.
open_tries=1
open_wait=30
open_file() {
  local try shown=""
  for ((try = 1; try <= open_tries; try++)); do
    if [ "$try" -eq 1 ] || ! { declare -F dialog_pending >/dev/null && dialog_pending; }; then
      [ "$try" -gt 1 ] && click_main
      press ctrl+o
    fi
    # Once seen, the dialog is there: a second look a moment later has missed a dialog that
    # was there before and after it, mapped, with the keyboard.
    if until_true "$open_wait" dialog_open; then
      shown=yes
      break
    fi
  done
  [ -n "$shown" ] || { describe_dialogs; fatal "Ctrl+O opened no Open dialog"; }
  sleep 1
  xdotool type --delay 15 "$1"
  xdotool key Return
}
