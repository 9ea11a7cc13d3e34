#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows zip as packaging/make-zip.sh makes it with no argument, unpacked as a user
# unpacks it: what it holds, the source archive beside it, and the unpacked vidorra.exe and
# mplayer.exe run through the real-player test.
#
#   zip-test.sh TOP BUILD_DIR WINDOW_PROBE_EXE MEDIA_DIR SOUND_CHECK_EXE DROP_FILE_EXE
# TOP is the checkout; the release build goes into BUILD_DIR. VIDORRA_PLAYER_CACHE and
# VIDORRA_THIRD_PARTY name the player build's cache and sources (see packaging/build-player.sh).
set -uo pipefail
usage="usage: zip-test.sh TOP BUILD_DIR WINDOW_PROBE_EXE MEDIA_DIR SOUND_CHECK_EXE DROP_FILE_EXE"
top=${1:?$usage}
build=${2:?$usage}
probe=${3:?$usage}
media=${4:?$usage}
soundcheck=${5:?$usage}
dropfile=${6:?$usage}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"

VIDORRA_RELEASE_BUILD_DIR=$build "$top/packaging/make-zip.sh" "" "$work/out" >"$work/made" \
  2>"$work/make.log" || { tail -n 30 "$work/make.log"; echo "FAIL make-zip.sh"; exit 1; }
zip=$(grep -E -- '-win32\.zip$' "$work/made")
sources=$(grep -E -- '-player-source\.zip$' "$work/made")
check "make-zip.sh made the zip and the source archive" test -f "$zip" -a -f "$sources"
name=$(basename "$zip" .zip)

listing() { cmake -E tar tf "$1" | sed 's|^[^/]*/||' | grep -v '^$' | sort | tr '\n' ' '; }
equal_list() {
  [ "$(listing "$1")" = "$2" ] || { echo "     got: $(listing "$1")"; return 1; }
}
check "the zip holds the two programs, the README and the three licences" equal_list "$zip" \
  "FFmpeg-COPYING.LGPLv2.1.txt LICENSE.txt MPlayer-Copyright.txt MPlayer-LICENSE.txt README.txt mplayer.exe vidorra.exe "

mkdir "$work/unpacked" "$work/source"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
(cd "$work/source" && cmake -E tar xf "$sources")
app=$work/unpacked/$name
check "the shipped mplayer.exe is the player built from source" \
  cmp -s "$app/mplayer.exe" "${VIDORRA_PLAYER_CACHE:-$top/build/player}/mplayer.exe"
check "LICENSE.txt is the project's licence, with Windows line ends" \
  cmp -s <(tr -d '\r' <"$app/LICENSE.txt") "$top/LICENSE"
check "the README tells how to start: unpack, vidorra.exe, Ctrl+O" \
  grep -q -E 'Ctrl\+O' "$app/README.txt"
check "the README has Windows line ends" \
  test "$(grep -c $'\r$' "$app/README.txt")" -eq "$(wc -l <"$app/README.txt")"
check "FFmpeg's licence is the LGPL 2.1" grep -q 'LESSER GENERAL PUBLIC LICENSE' \
  "$app/FFmpeg-COPYING.LGPLv2.1.txt"
check "MPlayer's licence is the GPL 2" grep -q 'Version 2, June 1991' "$app/MPlayer-LICENSE.txt"

# The corresponding source: the very tarballs the player was built from, and the build script.
source_dir=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d | head -n 1)
check "the source archive holds the build script" \
  cmp -s "$source_dir/build-player.sh" "$top/packaging/build-player.sh"
while read -r tarball; do
  check "the source archive holds $(basename "$tarball")" \
    cmp -s "$source_dir/$(basename "$tarball")" "$tarball"
done <"${VIDORRA_PLAYER_CACHE:-$top/build/player}/sources"
program_source=$(find "$source_dir" -maxdepth 1 -name 'vidorra-*-source.tar.gz' | head -n 1)
check "the source archive holds the program's source" \
  sh -c 'tar -xzOf "$1" --wildcards "vidorra-*/src/window/PlayForm.cpp" | cmp -s - "$2"' _ \
  "$program_source" "$top/src/window/PlayForm.cpp"

# The unpacked programs, run as a user runs them.
bash "$(dirname "${BASH_SOURCE[0]}")/real-player-test.sh" "$app/vidorra.exe" "$app/mplayer.exe" \
  "$probe" "$build/src/player/vidorra_identity_mplayer.cpp" "$media" "$soundcheck" "$dropfile"
rc=$?
[ "$rc" -eq 77 ] && exit 77
check "the unpacked programs pass the real-player test" test "$rc" -eq 0

[ "$failures" -eq 0 ]
