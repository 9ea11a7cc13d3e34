#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# vidorra.exe killed outright (SIGKILL to its Wine process) while its player identifies a file
# that takes long: the identify run is in the job that ends with the program, as the play run
# is, so no mplayer.exe is left 2 s later. The stand-in beside the program is the player; its
# fixture makes the identify run wait 60 s before it answers.
#
#   identify-kill-test.sh PATH/vidorra.exe
# Needs DISPLAY (an X server with a window manager), WINEPREFIX (a booted prefix, see run.sh)
# and xdotool.
set -uo pipefail

app=${1:?usage: identify-kill-test.sh PATH/vidorra.exe}
app=$(cd "$(dirname "$app")" && pwd)/$(basename "$app")
appdir=$(dirname "$app")
: "${DISPLAY:?an X display is needed}"
: "${WINEPREFIX:?a Wine prefix is needed (tests/real/wine/run.sh makes one)}"
export WINEDEBUG=${WINEDEBUG:--all}

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/wine-window.sh"
pid=""
trap cleanup EXIT

# The players of this program's folder in this prefix, from the Unix process list (Wine names
# each after its Windows path), as "PID ARGS"; the identify runs are those with "-frames 0".
wapp=$(winepath -w "$appdir" 2>/dev/null)
[ -n "$wapp" ] || { echo "FAIL winepath gave no Windows path for $appdir"; exit 1; }
player_processes() {
  local p args
  for p in $(pgrep -x mplayer.exe); do
    args=$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null) || continue
    [[ $args == "$wapp\mplayer.exe "* ]] || continue
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    [ "$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null)" = Z ] && continue
    echo "$p $args"
  done
}
identify_running() { player_processes | grep -q -F -- '-frames 0'; }
show_state() { player_processes | sed 's/^/     /'; }
# Ends the players this test left: only those of this program's folder in this prefix.
cleanup_own() {
  local p
  for p in $(player_processes | awk '{print $1}'); do kill -KILL "$p" 2>/dev/null; done
}

media="$work/slow clip.bik"
printf 'vidorra-standin-fixture\nsleep 60000\nline ID_VIDEO_WIDTH=640\nline ID_VIDEO_HEIGHT=360\n' \
  >"$media"
wmedia=$(winepath -w "$media" 2>/dev/null)
[ -n "$wmedia" ] || fatal "winepath gave no Windows path for $media"

rm -f "$appdir/standin-play.txt" "$appdir/standin-identify.txt"
(cd "$appdir" && exec wine "$app") >"$work/wine.log" 2>&1 &
pid=$!
until_true 60 find_main || fatal "the main window did not appear"
sleep 1

open_file "$wmedia"
check "the slow identify run is running" until_true 30 identify_running
identify_running || fatal "no identify run to kill the program during"
# Wine's loader becomes the Windows program itself: the process started here is vidorra.exe.
check "the process started is vidorra.exe" equal "$(cat "/proc/$pid/comm" 2>/dev/null)" vidorra.exe
killedAt=$(date +%s%N)
kill -KILL "$pid" 2>/dev/null
if until_true 2 eval '[ -z "$(player_processes)" ]'; then
  echo "     the identify run gone after $((($(date +%s%N) - killedAt) / 1000000)) ms"
  check "vidorra.exe killed during the identify run: no mplayer.exe within 2 s" true
else
  check "vidorra.exe killed during the identify run: no mplayer.exe within 2 s" false
  show_state
fi
wait "$pid" 2>/dev/null
pid=""

[ "$failures" -eq 0 ]
