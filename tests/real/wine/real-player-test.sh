#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# vidorra.exe with the real mplayer.exe it ships with, under Wine, driven as a user drives it:
# real key presses (XTest via xdotool) and the real Open dialog, from a folder that holds the two
# programs and nothing else, as the zip unpacks.
#   - Ctrl+O and a typed path: the real identify run sizes the client to the video and the window
#     is centred; the play run is the real player with the window's handle, started from the
#     program's folder, and it attaches a window of its own to ours, over the client area, which
#     follows F11 and Escape;
#   - Close, the next Open and Alt+F4 each leave no player running;
#   - a text file named ".bik" is refused, and so is a player whose identity differs;
#   - the player keeps its settings in the user's application data, not in the program's folder;
#   - vidorra.exe killed (End task, and its Wine process outright) takes its player with it: the
#     player runs in a job that ends with the program;
#   - files named ".bik" that are no Bink video (made here with ffmpeg): the player's identify
#     run never crashes on them, and the program plays each or shows one of its messages;
#   - the tone sample's sound, recorded through a private ALSA file sink (sound-check.exe);
#   - vidorra.exe started with a file whose name holds letters outside any ANSI code page plays
#     it, and a file dropped on its window (WM_DROPFILES, drop-file.exe) replaces it.
# Wine 8 does not put a child window of another process on the X screen, so the attachment is
# read from the Win32 side (window-probe.exe) rather than from pixels.
#
#   real-player-test.sh VIDORRA_EXE MPLAYER_EXE WINDOW_PROBE_EXE IDENTITY_SOURCE MEDIA_DIR
#                       SOUND_CHECK_EXE DROP_FILE_EXE
# IDENTITY_SOURCE is the generated table of the bytes vidorra.exe checks. Needs DISPLAY (an X
# server with a window manager), WINEPREFIX (a booted prefix, see run.sh), xdotool, xwininfo
# and ffmpeg. Exits 77 (skipped) without the sample videos, and fails without them under CI.
set -uo pipefail

usage="usage: real-player-test.sh VIDORRA_EXE MPLAYER_EXE WINDOW_PROBE_EXE IDENTITY_SOURCE MEDIA_DIR SOUND_CHECK_EXE DROP_FILE_EXE"
vidorra=${1:?$usage}
player=${2:?$usage}
probe=${3:?$usage}
identity=${4:?$usage}
media=${5:?$usage}
soundcheck=${6:?$usage}
dropfile=${7:?$usage}
: "${DISPLAY:?an X display is needed}"
: "${WINEPREFIX:?a Wine prefix is needed (tests/real/wine/run.sh makes one)}"
export WINEDEBUG=${WINEDEBUG:--all}

for video in tvrncove.bik credits.bik credits-tone.bik; do
  [ -f "$media/$video" ] && continue
  [ "${CI:-}" = true ] && { echo "FAIL no $media/$video"; exit 1; }
  echo "skipped: no $media/$video"
  exit 77
done
command -v ffmpeg >/dev/null || { echo "FAIL ffmpeg is not installed"; exit 1; }

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/wine-window.sh"
pid=""
seen_players=""
# A program ended outright leaves its player: end the players this test saw, and only those.
cleanup_own() {
  local p
  if [ -n "$seen_players" ] && probe_now; then
    for p in $(players); do
      [[ " $seen_players " == *" $p "* ]] && wine taskkill /F /PID "$p" >/dev/null 2>&1 </dev/null
    done
  fi
}
trap cleanup EXIT

show_state() {
  if probe_now 2>/dev/null; then
    echo "     the windows now:"
    sed 's/^/       /' "$work/probe.txt"
  fi
}
# After a message box, keys may go to another window: Ctrl+O up to three times.
open_tries=3
open_wait=10
# An Open dialog of ours that Win32 shows.
dialog_pending() { probe_now && grep -q -E '^top [0-9]+ [0-9]+ [0-9]+ [0-9]+ Open$' "$work/probe.txt"; }

# The folders the zip would give: the two programs side by side; and one whose player has one
# of the bytes vidorra.exe checks changed.
app=$work/Vidorra
mkdir -p "$app" "$work/Changed"
cp "$vidorra" "$app/vidorra.exe"
cp "$player" "$app/mplayer.exe"
cp "$vidorra" "$work/Changed/vidorra.exe"
cp "$player" "$work/Changed/mplayer.exe"
# The table's first entry, "{position, 0xVALUE}": a position within the block at byte 4096.
read -r position value < <(sed -n -E 's/^ *\{([0-9]+), 0x([0-9a-fA-F]{2})\},.*/\1 \2/p' \
  "$identity" | head -n 1)
[ -n "${position:-}" ] || fatal "no identity entry in $identity"
printf "$(printf '\\%03o' $((0x$value ^ 0xff)))" |
  dd of="$work/Changed/mplayer.exe" bs=1 seek=$((4096 + position)) conv=notrunc status=none
check "the changed player differs from the shipped one in one byte" \
  test "$(cmp -l "$player" "$work/Changed/mplayer.exe" | wc -l)" -eq 1
printf 'Not a video at all, only text.\r\n' >"$work/notes.bik"

winpath() { winepath -w "$1" 2>/dev/null; }
wapp=$(winpath "$app")
wtvrncove=$(winpath "$media/tvrncove.bik")
wcredits=$(winpath "$media/credits.bik")
wnotes=$(winpath "$work/notes.bik")
[ -n "$wapp" ] && [ -n "$wnotes" ] || fatal "winepath gave no Windows paths"

read -r screenWidth screenHeight < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')

# ---- What the Win32 side sees (window-probe.exe) ----
probe_now() { wine "$probe" mplayer.exe 2>/dev/null | tr -d '\r' >"$work/probe.txt"; }
# Our main window's line: "top HWND PID W H TITLE".
main_line() { grep -E '^top [0-9]+ [0-9]+ [0-9]+ [0-9]+ Vidorra( - .*)?$' "$work/probe.txt" | head -n 1; }
players() { grep -E '^process ' "$work/probe.txt" | cut -d' ' -f2; }
# The players, as the Win32 side sees them.
player_processes() {
  probe_now || return 1
  players || true
}

# start_program DIR [NAME=VALUE...]: the entries go into the program's environment, and so into
# its player's.
start_program() {
  (cd "$1" && shift && exec env "$@" wine vidorra.exe) >"$work/wine.log" 2>&1 &
  pid=$!
  until_true 60 find_main || fatal "the main window did not appear"
  sleep 1
}
# The message box with the text, in our process: "top HWND PID ..." then its static child.
message_box() {
  probe_now && grep -q -E "^child [0-9]+ [0-9]+ [0-9]+ .* $(sed 's/[.]/[.]/g' <<<"$1")\$" "$work/probe.txt"
}
box_gone() { ! message_box "$1"; }
# Return in the message box once X shows it: a key pressed before it has the keyboard goes to
# the window beneath.
box_window() { box=$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null | head -n 1); [ -n "$box" ]; }
press_in_box() {
  until_true 10 box_window || return 1
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
}

# attached W H: one player runs, a child of our main window that the player's process owns lies
# over the whole client area, W x H. Sets mainHandle, playerPid.
attached() {
  probe_now || return 1
  local line
  line=$(main_line)
  read -r _ mainHandle _ clientWidth clientHeight _ <<<"$line"
  [ -n "$line" ] && [ "$clientWidth $clientHeight" = "$1 $2" ] || return 1
  playerPid=$(players)
  [ -n "$playerPid" ] && [ "$(wc -w <<<"$playerPid")" -eq 1 ] || return 1
  [[ " $seen_players " == *" $playerPid "* ]] || seen_players="$seen_players $playerPid"
  grep -q -x -E "child [0-9]+ $mainHandle $playerPid 0 0 $1 $2 1 .*" "$work/probe.txt"
}

# ---- Ctrl+O to tvrncove.bik: fitted to 256 x 120, centred, the real player attached ----
nothing_running() { probe_now && [ -z "$(players)" ] && [ -z "$(main_line)" ]; }
nothing_running || fatal "a Vidorra window or player from an earlier run is still there"
start_program "$app"
open_file "$wtvrncove"
check "the caption names the file" until_true 30 playing "$wtvrncove"
check "the player attaches over the client, fitted to 256 x 120" until_true 20 attached 256 120
vidorraPid=$(main_line | cut -d' ' -f3)
firstPlayer=$playerPid
read -r left top width height < <(geometry "$win")
check "the fitted window is centred on the screen" equal "$left $top" \
  "$(((screenWidth - width) / 2)) $(((screenHeight - height) / 2))"
check "the player is the real mplayer.exe, started by vidorra.exe" \
  grep -q -x "process $playerPid $vidorraPid mplayer.exe" "$work/probe.txt"
commandLine=$(sed -n "s/^cmdline $playerPid //p" "$work/probe.txt")
check "it runs from the program's folder" \
  equal "$(sed -n "s/^cwd $playerPid //p" "$work/probe.txt")" "$wapp\\"
# Quoted parts of a pattern are literal: the paths' backslashes stay backslashes.
play_command_line() {
  [[ $commandLine == "\"$wapp\\mplayer.exe\" "* ]] &&
    [[ $commandLine == *" -wid $mainHandle -vo direct3d -colorkey 0x000000 "* ]] &&
    [[ $commandLine == *" -priority abovenormal \"$wtvrncove\"" ]]
}
check "its command line: the program, -wid with the window's handle, direct3d, the colour key, the priority and the quoted path" \
  play_command_line
[ "$failures" -eq 0 ] || echo "     command line: $commandLine"

# ---- The next Open: credits.bik, 800 x 600; the first player is gone ----
open_file "$wcredits"
check "the next Open plays credits.bik, attached and fitted to 800 x 600" \
  until_true 30 attached 800 600
check "the next Open left no earlier player running" test "$playerPid" != "$firstPlayer"
read -r left top width height < <(geometry "$win")
check "the window is centred again" equal "$left $top" \
  "$(((screenWidth - width) / 2)) $(((screenHeight - height) / 2))"

# ---- F11 and Escape: the player's window follows ----
press F11
check "F11: the player's window covers the screen with ours" \
  until_true 15 attached "$screenWidth" "$screenHeight"
press Escape
check "Escape: the player's window is back at 800 x 600" until_true 15 attached 800 600

# ---- File > Close (F10, Down to Close, Enter) ----
open_file "$wcredits"
check "a player runs before Close" until_true 30 attached 800 600
press F10 Down Down Return
closed() { [ "$(caption)" = "Vidorra" ]; }
check "Close gives the title back" until_true 10 closed
check "Close leaves no player running" until_true 10 no_player_left

# ---- A text file named .bik ----
open_file "$wnotes"
check "a text file named .bik: \"Cannot open this file.\"" \
  until_true 30 message_box "Cannot open this file."
press_in_box
check "Enter closes the message" until_true 10 box_gone "Cannot open this file."
check "the refused file leaves no player running" until_true 10 no_player_left

# ---- Alt+F4 while playing ----
open_file "$wtvrncove"
check "a player runs before Alt+F4" until_true 30 attached 256 120
# Alt+F4, again after a click into the window while the program is still there: after a message
# box, keys may go to another window (see open_file).
alt_f4_ends() {
  local try
  for try in 1 2 3; do
    [ "$try" -gt 1 ] && click_main
    press alt+F4
    until_true 10 ended && return 0
  done
  return 1
}
check "Alt+F4 ends the program" alt_f4_ends
check "Alt+F4 leaves no player running" until_true 10 no_player_left

# ---- A file on the command line, named outside the ANSI code page; then a file dropped ----
# Cyrillic, Greek and a dash: no single ANSI code page holds them all, so only the wide command
# line carries the name whole.
wide=$work/"Видео Βίντεο – clip.bik"
cp "$media/tvrncove.bik" "$wide"
wwide=$(winpath "$wide")
(cd "$app" && exec env LC_ALL=C.UTF-8 wine vidorra.exe "$wwide") >"$work/wine.log" 2>&1 &
pid=$!
check "the window appears" until_true 60 find_main
check "vidorra.exe FILE: the caption names the file, its letters whole" \
  until_true 30 playing "$wwide"
check "it plays, the real player attached and fitted to 256 x 120" until_true 20 attached 256 120
argumentPlayer=$playerPid
commandLine=$(sed -n "s/^cmdline $playerPid //p" "$work/probe.txt")
check "the player is given the very name, quoted" \
  bash -c '[[ $1 == *" \"$2\"" ]]' _ "$commandLine" "$wwide"
wine "$dropfile" "$mainHandle" "$wcredits" </dev/null >/dev/null 2>&1
check "a file dropped on the window (WM_DROPFILES) plays, fitted to 800 x 600" \
  until_true 30 attached 800 600
check "the dropped file's caption" until_true 10 playing "$wcredits"
check "the dropped file replaced the player before it" test "$playerPid" != "$argumentPlayer"
check "Alt+F4 ends the program after the drop" alt_f4_ends
check "no player is left after the drop" until_true 10 no_player_left

# ---- The player's settings: in the user's application data, not beside the program ----
check "the player wrote nothing into the program's folder" test ! -e "$app/mplayer"
player_settings() { find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/MPlayer/config' | grep -q .; }
check "the player keeps its settings in the user's application data (MPlayer\\config)" player_settings

# ---- vidorra.exe killed while it plays: the job ends the player with it ----
# The running Unix processes of this prefix whose Windows program has the name (Wine names the
# process after it); an ended one waiting for its parent does not count.
unix_pids() {
  local p
  for p in $(pgrep -x "$1"); do
    [ "$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null)" = Z ] && continue
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
}
no_unix_player() { [ -z "$(unix_pids mplayer.exe)" ]; }
for how in "End task (TerminateProcess)" "SIGKILL to its Wine process"; do
  start_program "$app"
  open_file "$wtvrncove"
  check "a player runs before vidorra.exe is killed: $how" until_true 30 attached 256 120
  killedAt=$(date +%s%N)
  case $how in
    End*) wine taskkill /F /PID "$(main_line | cut -d' ' -f3)" >/dev/null 2>&1 </dev/null ;;
    *) kill -KILL $(unix_pids vidorra.exe) 2>/dev/null ;;
  esac
  if until_true 2 no_unix_player; then
    echo "     $how: the player gone after $((($(date +%s%N) - killedAt) / 1000000)) ms"
    check "vidorra.exe killed, $how: no mplayer.exe within 2 s" true
  else
    check "vidorra.exe killed, $how: no mplayer.exe within 2 s" false
  fi
  check "vidorra.exe killed, $how: Wine lists neither its window nor mplayer.exe" \
    until_true 10 nothing_running
  wait "$pid" 2>/dev/null
  pid=""
done

# ---- Files named .bik that are no Bink video ----
corpus=$work/corpus
mkdir -p "$corpus"
frames=(-f lavfi -i testsrc=size=64x48:rate=5:duration=1)
make_input() { ffmpeg -loglevel error -y "$@" </dev/null; }
make_input "${frames[@]}" -c:v rawvideo -pix_fmt bgr24 -f avi "$corpus/raw-rgb.bik"
make_input "${frames[@]}" -c:v rawvideo -pix_fmt yuv420p -f avi "$corpus/raw-yuv.bik"
make_input "${frames[@]}" -c:v mpeg4 -f avi "$corpus/mpeg4.bik"
make_input "${frames[@]}" -c:v mjpeg -pix_fmt yuvj420p -f avi "$corpus/mjpeg.bik"
make_input -f lavfi -i sine=frequency=440:duration=0.5 -f wav "$corpus/wave.bik"
make_input "${frames[@]}" -c:v mpeg4 -f mp4 "$corpus/mp4.bik"
make_input "${frames[@]}" -c:v mpeg4 -f matroska "$corpus/matroska.bik"
printf 'Not a video at all, only text.\r\n' >"$corpus/text.bik"
: >"$corpus/empty.bik"
head -c 20000 "$media/tvrncove.bik" >"$corpus/truncated.bik"
cp "$media/tvrncove.bik" "$corpus/corrupted.bik"
chmod u+w "$corpus/corrupted.bik"
# The frame index after the header, overwritten.
printf '\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377\377' |
  dd of="$corpus/corrupted.bik" bs=1 seek=44 conv=notrunc status=none
check "ffmpeg made all eleven inputs" test "$(find "$corpus" -name '*.bik' | wc -l)" -eq 11

for file in "$corpus"/*.bik; do
  name=$(basename "$file")
  output=$( (cd "$app" && MPLAYER_HOME="$(winpath "$work")" \
    wine mplayer.exe -ao null -vo null -frames 0 -identify "$(winpath "$file")") 2>&1 </dev/null)
  if grep -q "interrupted by signal" <<<"$output"; then
    check "the identify run survives $name" false
    grep "interrupted by signal" <<<"$output" | sed 's/^/     /'
  else
    check "the identify run survives $name" true
  fi
done

# Return in the box until it has gone: a Return that reaches X before Wine has given the box
# the keyboard goes to the window beneath.
dismiss() {
  local try
  for try in 1 2 3; do
    press_in_box
    until_true 5 box_gone "$1" && return 0
  done
  return 1
}
messages=("Cannot open this file." "Cannot play." "Player error, please reinstall this software.")
answer=""
# answered WINDOWS_PATH: the program plays the file or shows one of its messages (in answer).
# The caption names the file as the play run starts; a short file's run may have ended before
# a poll sees its player, so a caption with no message a moment later counts as playing.
shows_message() {
  local text
  for text in "${messages[@]}"; do
    if message_box "$text"; then
      answer=$text
      return 0
    fi
  done
  return 1
}
answered() {
  shows_message && return 0
  playing "$1" || return 1
  [ -n "$(players)" ] || { sleep 1 && ! shows_message; } || return 0
  answer=plays
}
start_program "$app"
for file in "$corpus"/*.bik; do
  name=$(basename "$file")
  wfile=$(winpath "$file")
  open_file "$wfile"
  answer=""
  if until_true 30 answered "$wfile"; then
    check "$name: the program answers: $answer" true
    if [ "$answer" = plays ]; then
      # The next Ctrl+O waits for its end: while a player runs, its window may hold the keyboard.
      check "$name: its play run ends by itself" until_true 30 no_player_left
    else
      check "$name: Enter closes the message" dismiss "$answer"
    fi
  else
    check "$name: the program plays it or shows one of its messages" false
  fi
done
check "Alt+F4 ends the program after the inputs" alt_f4_ends
check "no player is left after the inputs" until_true 10 no_player_left

# ---- The tone sample's sound, into a sink of this test's own ----
# No sound server to reach, and ALSA's default a WAV file behind a plug that makes the samples
# 16-bit PCM: never the machine's sound device.
soundHome=$work/sound-home
mkdir -p "$soundHome"
printf '%s\n' 'pcm.!default {' '  type plug' '  slave {' '    pcm "recording"' \
  '    format S16_LE' '  }' '}' 'pcm.recording {' '  type file' '  slave.pcm "null"' \
  "  file \"$work/recording.wav\"" '  format "wav"' '}' >"$soundHome/.asoundrc"
printf 'autospawn = no\n' >"$soundHome/pulse-client.conf"
start_program "$app" HOME="$soundHome" PULSE_SERVER="unix:$work/no-sound-server" \
  PULSE_CLIENTCONFIG="$soundHome/pulse-client.conf"
wtone=$(winpath "$media/credits-tone.bik")
open_file "$wtone"
check "credits-tone.bik plays" until_true 30 attached 800 600
# DirectSound on a device with no clock repeats its last second until the player ends: the
# start, the tone and the order of the markers are checked, not the end.
sleep 12
press alt+F4
check "Alt+F4 ends the program after the sound" until_true 30 ended
check "no player is left after the sound" until_true 10 no_player_left
soundOutput=$(wine "$soundcheck" "$(winpath "$work/recording.wav")" 2>&1 </dev/null | tr -d '\r')
sed 's/^/     /' <<<"$soundOutput"
check "the recorded sound: level, pitch, the markers in order" \
  bash -c 'grep -q "^recording:" <<<"$1" && ! grep -q "^FAIL" <<<"$1"' _ "$soundOutput"

# ---- A player with one identity byte changed ----
start_program "$work/Changed"
open_file "$wtvrncove"
check "a changed player: \"Player error, please reinstall this software.\"" \
  until_true 30 message_box "Player error, please reinstall this software."
press_in_box
check "Enter closes the message" until_true 10 box_gone "Player error, please reinstall this software."
check "the changed player was never started" no_player_left
check "Alt+F4 ends that program too" alt_f4_ends

if [ "$failures" -gt 0 ]; then
  probe_now
  echo "     X focus: $(xdotool getwindowfocus 2>/dev/null); the windows now:"
  sed 's/^/       /' "$work/probe.txt"
  exit 1
fi
echo "all real-player checks passed"
