#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The shipped mplayer.exe's picture under Wine, as far as Wine lets it be seen. Wine 8 draws no
# child window of another process, so the player's picture inside vidorra.exe's window cannot be
# read back (the real-player test checks the attachment instead). Here the player runs in a window
# of its own, with the play run's options but -wid, and screenshots of it are compared with the
# sample's frames:
#   - direct3d (the output the program asks for): each shot's best match among FFmpeg's frames
#     decoded as full range (Wine converts YV12 so) scores at least 37 dB PSNR, and the matched
#     frame numbers rise;
#   - directx: each shot is bit-exact one of the frames Debian's mplayer decodes on Linux, and the
#     frame numbers rise.
# A shot that many of the sample's frames match alike (its black and still frames) is no proof of
# the order and does not count; each output needs three shots that do.
#
#   picture-test.sh MPLAYER_EXE MEDIA_DIR
# Needs DISPLAY (an X server), WINEPREFIX (a booted prefix, see run.sh), xwininfo, ImageMagick, ffmpeg
# and Debian's mplayer. Exits 77 (skipped) without the sample video, and fails without it under CI.
set -uo pipefail

usage="usage: picture-test.sh MPLAYER_EXE MEDIA_DIR"
player=${1:?$usage}
media=${2:?$usage}
: "${DISPLAY:?an X display is needed}"
: "${WINEPREFIX:?a Wine prefix is needed (tests/real/wine/run.sh makes one)}"
export WINEDEBUG=${WINEDEBUG:--all}

video=$media/credits.bik
if [ ! -f "$video" ]; then
  [ "${CI:-}" = true ] && { echo "FAIL no $video"; exit 1; }
  echo "skipped: no $video"
  exit 77
fi
for tool in xwininfo import identify ffmpeg mplayer md5sum; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is not installed"; exit 1; }
done

work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"
playerPid=""
cleanup() {
  [ -n "$playerPid" ] && kill "$playerPid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

width=800
height=600
frameRate=1000000/83333
# More than half of the sample's 109 frames are black, so many shots prove no order; close shots
# put enough of them on the frames between (18 to 42, 62 to 73), even on a slow machine.
shots=14
cp "$player" "$work/mplayer.exe"
wvideo=$(winepath -w "$video" 2>/dev/null)
# A whole shot: one frame of the client area's size (a shot of a window on the move is none).
whole() { [ "$(stat -c %s "$1" 2>/dev/null)" = $((width * height * 3)) ]; }

# capture OUTPUT DIR [GOOD]: the player in its own window, standard input from /dev/null; a shot
# every 0.25 s of its client area (the child window of its size), taken from the screen. A shot
# that GOOD SHOT refuses is taken again, four times at most: under Wine the screen now and then
# holds a surface not yet drawn (all green) or a frame half drawn.
capture() {
  local output=$1 dir=$2 good=${3:-true} top="" i try
  mkdir -p "$dir"
  (cd "$work" && exec env MPLAYER_HOME="$(winepath -w "$work")" wine mplayer.exe -vo "$output" \
    -colorkey 0x000000 -framedrop -autosync 100 -vf screenshot -slave -quiet -identify \
    -priority abovenormal "$wvideo") </dev/null >"$dir/player.log" 2>&1 &
  playerPid=$!
  find_top() {
    top=$(xwininfo -root -tree | awk '/"MPlayer - The Movie Player"/ {print $1; exit}')
    [ -n "$top" ]
  }
  # The client window may be made anew; its place on the screen is read for every shot.
  find_place() {
    place=$(xwininfo -id "$top" -tree 2>/dev/null | awk -v size="${width}x$height" '
      $0 ~ " " size "\\+" {split($NF, at, "+"); print at[2], at[3]; exit}')
    [ -n "$place" ]
  }
  until_true 30 find_top || return 1
  sleep 1
  local taken=0 place x y
  for i in $(seq "$shots"); do
    for try in 1 2 3 4 5; do
      until_true 3 find_place || continue
      read -r x y <<<"$place"
      import -window root -crop "${width}x$height+$x+$y" -depth 8 "rgb:$dir/shot$i.rgb" 2>/dev/null
      "$good" "$dir/shot$i.rgb" && break
      sleep 0.15
    done
    whole "$dir/shot$i.rgb" && taken=$((taken + 1))
    sleep 0.25
  done
  wait "$playerPid"
  playerPid=""
  [ "$taken" -eq "$shots" ]
}

# rising FILE: FILE has one line per shot, "shot candidates...", the frames it matches best
# (several when frames are alike). True when a rising frame number can be chosen for the shots,
# and it rises by at least one frame over all of them; prints the chosen numbers.
rising() {
  awk '{
      chosen = -1
      for (i = 2; i <= NF; i++) if ($i + 0 >= last && (chosen < 0 || $i + 0 < chosen)) chosen = $i + 0
      if (chosen < 0) { print "not rising at " $1; bad = 1; exit }
      if (NR == 1) first = chosen
      last = chosen
      printf "%s:%d ", $1, chosen
    }
    END { print ""; exit (bad || NR < 3 || last <= first) }' "$1"
}

# ---- direct3d: against FFmpeg's full-range frames ----
# More than one colour: a picture, not a surface that was never drawn.
pictured() { [ "$(identify -size "${width}x$height" -depth 8 -format %k "rgb:$1" 2>/dev/null)" -gt 1 ]; }
check "direct3d: the player's own window shows $shots shots" capture direct3d "$work/d3d" pictured
: >"$work/d3d/matches"
pictures=0
for i in $(seq "$shots"); do
  shot=$work/d3d/shot$i.rgb
  whole "$shot" || continue
  ffmpeg -loglevel error -stream_loop -1 -framerate "$frameRate" -f rawvideo -pix_fmt rgb24 \
    -s "${width}x$height" -i "$shot" -i "$video" \
    -lavfi "[1:v]scale=in_range=full:out_range=full,format=rgb24[ref];[0:v][ref]psnr=stats_file=$work/d3d/psnr$i.txt:shortest=1" \
    -f null - </dev/null
  # "n:N ... psnr_avg:P": the best score, the frames within 0.05 dB of it, and the best score
  # of the frames beyond those.
  read -r best next candidates < <(awk '{
      for (f = 1; f <= NF; f++) {
        if ($f ~ /^n:/) n = substr($f, 3)
        if ($f ~ /^psnr_avg:/) p = substr($f, 10)
      }
      if (p == "inf") p = 99
      score[n] = p + 0
      if (p + 0 > best) best = p + 0
    }
    END {
      list = ""
      next_best = 0
      for (n in score) {
        if (score[n] >= best - 0.05) list = list " " n
        else if (score[n] > next_best) next_best = score[n]
      }
      print best, next_best, list
    }' "$work/d3d/psnr$i.txt")
  # A shot that many frames match alike is a dark or still frame: no proof of the order.
  if [ "$(wc -w <<<"$candidates")" -gt 8 ]; then
    echo "     direct3d shot $i: best $best dB, matched alike by $(wc -w <<<"$candidates") frames"
    continue
  fi
  pictures=$((pictures + 1))
  echo "     direct3d shot $i: best $best dB (frames $candidates), the next best $next dB"
  check "direct3d shot $i: its best match scores at least 37 dB" \
    awk -v b="$best" 'BEGIN {exit !(b >= 37)}'
  echo "shot$i $candidates" >>"$work/d3d/matches"
done
check "direct3d: at least three shots that tell frames apart ($pictures)" test "$pictures" -ge 3
check "direct3d: the matched frame numbers rise" rising "$work/d3d/matches"

# ---- directx: bit-exact against Debian's mplayer on Linux ----
mkdir -p "$work/linux"
(cd "$work/linux" && HOME=$work/linux MPLAYER_HOME=$work/linux mplayer -really-quiet -nosound \
  -vo png:z=1 -benchmark "$video") </dev/null >/dev/null 2>&1
ffmpeg -loglevel error -i "$work/linux/%08d.png" -pix_fmt rgb24 -f framemd5 - </dev/null |
  grep -v '^#' | awk -F', *' '{print NR, $6}' >"$work/linux.md5"
check "Debian's mplayer decoded the sample's frames" test "$(wc -l <"$work/linux.md5")" -gt 100
decoded() { grep -q " $(md5sum <"$1" | cut -c1-32)\$" "$work/linux.md5"; }
check "directx: the player's own window shows $shots shots" capture directx "$work/dx" decoded
: >"$work/dx/matches"
pictures=0
for i in $(seq "$shots"); do
  shot=$work/dx/shot$i.rgb
  whole "$shot" || continue
  sum=$(md5sum <"$shot" | cut -c1-32)
  frames=$(awk -v m="$sum" '$2 == m {printf " %s", $1}' "$work/linux.md5")
  if [ -n "$frames" ] && [ "$(wc -w <<<"$frames")" -gt 8 ]; then continue; fi
  pictures=$((pictures + 1))
  check "directx shot $i is bit-exact a decoded frame (frames${frames:- none})" test -n "$frames"
  [ -n "$frames" ] && echo "shot$i$frames" >>"$work/dx/matches"
done
check "directx: at least three shots that tell frames apart ($pictures)" test "$pictures" -ge 3
check "directx: the matched frame numbers rise" rising "$work/dx/matches"

[ "$failures" -eq 0 ] || exit 1
echo "all picture checks passed"
