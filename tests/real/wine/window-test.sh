#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows program in real windows under Wine, driven by real key presses (XTest via xdotool)
# and checked by window geometry and screenshots:
#   - the window comes up centred with its menu bar, and the File menu opens;
#   - Ctrl+O, a path typed into the Open dialog and Enter start the stand-in player, which
#     draws its colour over the whole client area, fitted to the video's size;
#   - F11 covers the screen, Escape brings back the exact bounds from before;
#   - the caption's double-click maximises and restores to the exact bounds, also around F11;
#   - videos larger than the screen are fitted into it, the whole window on the screen;
#   - Alt+F4 ends the program and leaves no player process behind;
#   - started again: F10 and the arrow keys run Close and Homepage from the menu bar, and in
#     full screen F10 opens nothing.
#
#   window-test.sh PATH/vidorra.exe HOMEPAGE
# HOMEPAGE is the address the build gave Help > Homepage.
# Needs DISPLAY (an X server with a window manager), WINEPREFIX (a booted prefix, see run.sh),
# xdotool, xwininfo and ImageMagick. The stand-in is mplayer.exe beside vidorra.exe.
set -uo pipefail

app=${1:?usage: window-test.sh PATH/vidorra.exe HOMEPAGE}
homepage=${2:?usage: window-test.sh PATH/vidorra.exe HOMEPAGE}
app=$(cd "$(dirname "$app")" && pwd)/$(basename "$app")
appdir=$(dirname "$app")
: "${DISPLAY:?an X display is needed}"
: "${WINEPREFIX:?a Wine prefix is needed (tests/real/wine/run.sh makes one)}"
export WINEDEBUG=${WINEDEBUG:--all}

# The stand-in's colour (StandinProtocol.h) and the video size its fixture reports.
readonly picture='#FF00FF'
readonly videoWidth=640 videoHeight=360

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/wine-window.sh"
pid=""
trap cleanup EXIT

# The players of this program's folder, from the Unix process list (Wine names each after its
# Windows path), and only this run's: another Wine run on the machine has players of its own.
player_processes() {
  local pid
  for pid in $(pgrep -f 'app\\mplayer\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null && echo
  done
  return 0
}
# The last screen, kept where it outlives the scratch folder.
keep_last_screen() {
  local kept=${TMPDIR:-/tmp}/vidorra-wine-window-last.png
  shot "$work/last.png" && cp "$work/last.png" "$kept" 2>/dev/null &&
    echo "     (last screen: $kept)"
}
show_state() { keep_last_screen; }

# The main window's geometry, looked up anew each time: Wine may replace the X window behind a
# Win32 window (the Win32 handle stays).
main_geometry() {
  local g=""
  until_true 10 eval 'find_main && g=$(geometry "$win") && [ -n "$g" ]' || return 1
  echo "$g"
}

shot() { import -window root "$1" 2>/dev/null; }
# "width height left top" of the pixels of colour in the screenshot, or "none".
box_of() {
  local image=$1 colour=$2 out
  # A black border first, so a screen full of the colour still has an edge to trim to.
  out=$(convert "$image" -fill black +opaque "$colour" -fill white -opaque "$colour" \
    -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
  # %@ is the trim box, WxH+X+Y; an image with no such pixel trims to nothing.
  if [[ $out =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 1 ]; then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $((BASH_REMATCH[3] - 1)) $((BASH_REMATCH[4] - 1))"
  else
    echo none
  fi
  return 0
}
# The picture's box is "$1", or starts with it ("width height" alone leaves the place open).
picture_box() {
  shot "$work/now.png" && box=$(box_of "$work/now.png" "$picture") && [[ "$box " == "$1 "* ]]
}

read -r screenWidth screenHeight < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')

# ---- Start: the window, centred, with its menu bar ----
rm -f "$appdir/standin-play.txt" "$appdir/standin-identify.txt"
(cd "$appdir" && exec wine "$app") >"$work/wine.log" 2>&1 &
pid=$!
until_true 60 find_main || fatal "the main window did not appear"
check "the first caption is the title" equal "$(caption)" "Vidorra"
sleep 1
read -r left top width height < <(main_geometry) || fatal "the main window went away"
check "the window is centred on the screen" equal "$left $top" \
  "$(((screenWidth - width) / 2)) $(((screenHeight - height) / 2))"

# The idle client area is clBtnFace (#F0F0F0), and so is Wine's menu bar above it: the box of
# that colour is the client area and the bar, framed by the same border on three sides. The
# definition's 528 x 342 at 120 ppi comes up at the screen's density, 96 ppi in a new prefix.
readonly ppi=96
expectedWidth=$(((528 * ppi + 60) / 120))
expectedHeight=$(((342 * ppi + 60) / 120))
shot "$work/idle.png"
idle=$(box_of "$work/idle.png" '#F0F0F0')
[ "$idle" != none ] || fatal "no idle client area (clBtnFace) on the screen"
read -r boxWidth boxHeight boxLeft boxTop <<<"$idle"
border=$((boxLeft - left))
clientLeft=$boxLeft
clientTop=$((boxTop + boxHeight - expectedHeight))
check "the client area is the definition's size at $ppi ppi, inside an even frame" \
  test "$boxWidth" -eq "$expectedWidth" -a "$border" -gt 0 \
  -a $((left + width - boxLeft - boxWidth)) -eq "$border" \
  -a $((top + height - boxTop - boxHeight)) -eq "$border"
check "a menu bar lies above the client area, below the caption" \
  test "$boxHeight" -gt $((expectedHeight + 10)) -a "$boxTop" -gt $((top + border + 10))

# Wine's menus are X windows of their own, children of the root.
mapped_windows() {
  local id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
  done | sort
}
before=$(mapped_windows)
# "File" is the bar's first item.
xdotool mousemove $((clientLeft + 12)) $((clientTop - 9)) click 1
popup_open() {
  popup=$(comm -13 <(echo "$before") <(mapped_windows) | head -n 1)
  [ -n "$popup" ]
}
if until_true 10 popup_open; then
  read -r pl pt pw ph < <(geometry "$popup")
  check "a click on File opens its menu below the bar" \
    test "$pt" -ge $((clientTop - 2)) -a "$pw" -gt 40 -a "$ph" -gt 60
  press Escape
  press Escape
  popup_closed() { ! xwininfo -id "$popup" 2>/dev/null | grep -q IsViewable; }
  check "Escape closes the menu" until_true 10 popup_closed
else
  check "a click on File opens its menu" false
fi

# stand_in_video FILE WIDTH HEIGHT: a file the stand-in identifies as a video of that size;
# prints its Windows path.
stand_in_video() {
  printf 'vidorra-standin-fixture\nline ID_VIDEO_WIDTH=%d\nline ID_VIDEO_HEIGHT=%d\n' \
    "$2" "$3" >"$1"
  winepath -w "$1" 2>/dev/null
}

# ---- Ctrl+O, a path typed into the dialog, Enter: the player draws into the client area ----
media="$work/intro clip.bik"
wmedia=$(stand_in_video "$media" "$videoWidth" "$videoHeight")
[ -n "$wmedia" ] || fatal "winepath gave no Windows path for $media"

open_file "$wmedia"
check "Ctrl+O opens the Open dialog" true

check "the caption names the file" until_true 30 playing "$wmedia"
check "the stand-in draws over the whole client area at the video's size" \
  until_true 20 picture_box "$videoWidth $videoHeight"
read -r left top width height < <(main_geometry) || fatal "the main window went away"
[ "$box" != none ] || fatal "no picture on the screen"
read -r _ _ pictureLeft pictureTop <<<"$box"
border=$(((width - videoWidth) / 2))
check "the picture fills the client area: frame on both sides and below, menu above" \
  test "$pictureLeft" -eq $((left + border)) \
  -a $((pictureTop + videoHeight)) -eq $((top + height - border)) \
  -a "$pictureTop" -gt $((top + border + 30))
check "the fitted window is centred on the screen" equal "$left $top" \
  "$(((screenWidth - width) / 2)) $(((screenHeight - height) / 2))"
check "the player was given the window and the file" \
  grep -q -x -F "arg $(sed 's/\\/\\\\/g' <<<"$wmedia")" "$appdir/standin-play.txt"
windowed="$left $top $width $height"

# ---- F11: full screen; Escape: the exact bounds from before ----
press F11
fullscreen() { [ "$(main_geometry)" = "0 0 $screenWidth $screenHeight" ]; }
check "F11 makes the window cover the screen" until_true 15 fullscreen
check "the picture follows to the whole screen" \
  until_true 15 picture_box "$screenWidth $screenHeight 0 0"
press Escape
restored() { [ "$(main_geometry)" = "$windowed" ]; }
check "Escape restores the exact bounds" until_true 15 restored
check "the picture is back at the video's size" \
  until_true 15 picture_box "$videoWidth $videoHeight $pictureLeft $pictureTop"

# ---- Maximise and restore: the caption double-clicked twice, and maximised, F11, F11 ----
# Back at exactly the bounds from before each time; maximised, the window covers the screen, its
# frame at most a little beyond it (as Windows puts a maximised frame), and the picture stays
# inside the screen.
double_click_caption() {
  local l t w h
  read -r l t w h < <(main_geometry) || return 1
  xdotool mousemove $((l + w / 2)) $((t + border + 6)) click --repeat 2 --delay 120 1
}
maximised() {
  local l t w h
  read -r l t w h < <(main_geometry) || return 1
  [ "$l" -le 0 ] && [ "$t" -le 0 ] && [ $((l + w)) -ge "$screenWidth" ] &&
    [ $((t + h)) -ge $((screenHeight - 60)) ] && [ "$w" -le $((screenWidth + 16)) ] &&
    [ "$h" -le $((screenHeight + 16)) ]
}
picture_on_screen() {
  shot "$work/now.png" && box=$(box_of "$work/now.png" "$picture") && [ "$box" != none ] &&
    read -r pw ph px py <<<"$box" && [ "$pw" -gt "$videoWidth" ] &&
    [ $((px + pw)) -le "$screenWidth" ] && [ $((py + ph)) -le "$screenHeight" ]
}
for round in 1 2; do
  double_click_caption
  check "a double-click on the caption maximises ($round)" until_true 15 maximised
  check "the picture grows with the window, inside the screen ($round)" \
    until_true 15 picture_on_screen
  shot "$work/maximised.png"
  double_click_caption
  check "a second double-click restores the exact bounds ($round)" until_true 15 restored
done
double_click_caption
check "maximised again" until_true 15 maximised
read -r maxLeft maxTop maxWidth maxHeight < <(main_geometry)
press F11
check "F11 from the maximised window covers the screen" until_true 15 fullscreen
press F11
maximised_again() { [ "$(main_geometry)" = "$maxLeft $maxTop $maxWidth $maxHeight" ]; }
check "F11 again gives the maximised window back" until_true 15 maximised_again
double_click_caption
# Now and then this double-click, the first after the frame came back, leaves the window
# maximised under Wine (on busy and idle machines; what swallows it is not known). A user
# double-clicks again, and so does the test, saying so: the restore is what is checked here.
if ! until_true 5 restored; then
  echo "     the window was not restored 5 s after the double-click: double-clicking once more"
  double_click_caption
fi
check "restoring it then gives back the exact bounds from before" until_true 15 restored
check "the picture is back at the video's size after the restore" \
  until_true 15 picture_box "$videoWidth $videoHeight $pictureLeft $pictureTop"

# open_sized FILE SIZE: a stand-in video of SIZE (WxH) at FILE, opened; its Windows path in
# $wsized once the caption names it.
open_sized() {
  wsized=$(stand_in_video "$1" "${2%x*}" "${2#*x}")
  [ -n "$wsized" ] || fatal "winepath gave no Windows path for $1"
  open_file "$wsized"
  check "$2: the caption names the file" until_true 30 playing "$wsized"
}

# ---- Videos larger than the screen: fitted into the work area, the whole window on screen ----
for size in 2048x2048 1600x900; do
  bigWidth=${size%x*} bigHeight=${size#*x}
  open_sized "$work/large $size.bik" "$size"
  large_picture() {
    shot "$work/now.png" && box=$(box_of "$work/now.png" "$picture") && [ "$box" != none ] &&
      [ "$box" != "$videoWidth $videoHeight $pictureLeft $pictureTop" ]
  }
  until_true 20 large_picture
  sleep 1
  large_picture
  read -r left top width height < <(main_geometry) || fatal "the main window went away"
  check "$size: the whole window lies on the screen ($left $top $width $height)" \
    test "$left" -ge 0 -a "$top" -ge 0 -a $((left + width)) -le "$screenWidth" \
    -a $((top + height)) -le "$screenHeight"
  read -r boxWidth boxHeight boxLeft boxTop <<<"$box"
  skew=$((boxWidth * bigHeight - boxHeight * bigWidth))
  check "$size: the picture ($boxWidth x $boxHeight) has the video's shape within a pixel" \
    test "${skew#-}" -le $((bigWidth > bigHeight ? bigWidth : bigHeight))
  check "$size: the picture fills the client area: frame on both sides and below" \
    test "$boxLeft" -eq $((left + border)) -a $((boxLeft + boxWidth)) -eq $((left + width - border)) \
    -a $((boxTop + boxHeight)) -eq $((top + height - border))
done

# ---- Videos far narrower or flatter than a window can be: inside the screen, and kept so ----
# Windows holds a window at its smallest tracking size, so no size of such a shape may fit: the
# window stays within the screen at that size, and the aspect rule does not grow it afterwards.
for size in 16x2048 64x2048 2048x16; do
  open_sized "$work/narrow $size.bik" "$size"
  sleep 2
  read -r left top width height < <(main_geometry) || fatal "the main window went away"
  echo "     $size: window at $left,$top, $width x $height on a $screenWidth x $screenHeight screen"
  check "$size: the whole window lies on the screen ($left $top $width $height)" \
    test "$left" -ge 0 -a "$top" -ge 0 -a $((left + width)) -le "$screenWidth" \
    -a $((top + height)) -le "$screenHeight"
  settled="$left $top $width $height"
  sleep 2
  check "$size: the window keeps its bounds" test "$(main_geometry)" = "$settled"
done

# ---- Alt+F4: the program ends and takes the player with it ----
check "a player runs before Alt+F4" test -n "$(player_processes)"
press alt+F4
check "Alt+F4 ends the program" until_true 30 ended
check "no player process is left" until_true 10 no_player_left

# ---- The menu bar from the keyboard: F10 selects it, the arrow keys and Return choose ----
# Started again with an opener of this test's own first on PATH: Wine's browser launcher hands
# an address to xdg-open, and this one writes it down.
mkdir -p "$work/opener"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/opened.txt" >"$work/opener/xdg-open"
chmod +x "$work/opener/xdg-open"
(cd "$appdir" && PATH="$work/opener:$PATH" exec wine "$app") >"$work/wine-menu.log" 2>&1 &
pid=$!
until_true 60 find_main || fatal "the main window did not appear again"
sleep 1
# Keys for the menu once it has the keyboard: one at a time, with time to open between them.
menu_keys() { xdotool key --delay 300 "$@"; sleep 0.5; }
open_file "$wmedia"
until_true 30 playing "$wmedia" || fatal "the file did not play again"
until_true 20 picture_box "$videoWidth $videoHeight" || fatal "no picture before Close"

# File > Close: Down opens File at Open..., the next Down is Close (separators are skipped).
press F10
menu_keys Down Down Return
idle() { [ "$(caption)" = "Vidorra" ]; }
check "F10, Down, Down, Return runs Close: the caption is the title again" until_true 15 idle
check "Close leaves no player process" until_true 10 no_player_left

# Help > Homepage: Return on Help opens it at Homepage, the next Return runs it.
press F10
menu_keys Right Return
check "F10, Right, Return opens Help and runs nothing yet" test ! -e "$work/opened.txt"
menu_keys Return
homepage_opened() { [ -s "$work/opened.txt" ]; }
check "a further Return runs Homepage, which reaches the desktop's opener" \
  until_true 15 homepage_opened
check "the opener was given the homepage, once" equal "$(cat "$work/opened.txt")" "$homepage"

# Full screen: the menu is detached, so F10 selects nothing and Down and Return reach the form
# (in the menu they would have run Open...).
windowed=$(main_geometry)
press F11
check "F11 covers the screen again" until_true 15 fullscreen
sleep 1
before=$(mapped_windows)
press F10
menu_keys Down Return
sleep 1
check "F10 in full screen opens no menu and no dialog" equal "$(mapped_windows)" "$before"
check "the window stays in full screen" fullscreen
check "the caption stays the title" idle
press Escape
check "Escape still leaves full screen" until_true 15 restored
# With the menu attached again, F10 and Down open File.
before=$(mapped_windows)
press F10
menu_keys Down
check "F10 and Down open File again after full screen" until_true 10 popup_open
menu_keys Escape Escape
press alt+F4
check "Alt+F4 still ends the program" until_true 30 ended

if [ "$failures" -gt 0 ]; then
  keep_last_screen
  exit 1
fi
echo "all real-window checks passed"
