#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the release vidorra.exe and packs the Windows zip:
#   packaging/make-zip.sh [PATH/mplayer.exe] [OUTPUT_DIR]
# With no player given, the player is built from source (packaging/build-player.sh, cached) and
# the zip is the whole product: vidorra.exe, mplayer.exe, the README and the licences, ready to
# play once unpacked; a second archive beside it holds the player's corresponding source (the
# tarballs and the build script). With a player given, vidorra.exe is built for that player
# build alone and the zip holds vidorra.exe and a README that names the player by size and
# SHA-256, for the user to install it beside. Prints the path of each archive made.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)

player=${1:-}
out=${2:-$top/build}
shipped=""
if [ -z "$player" ]; then
  player=$("$here/build-player.sh")
  shipped=$(dirname "$player")
fi
[ -f "$player" ] || { echo "make-zip: no player file at $player" >&2; exit 1; }
player=$(cd "$(dirname "$player")" && pwd)/$(basename "$player")
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$top"   # the presets are read from the checkout

build=${VIDORRA_RELEASE_BUILD_DIR:-$top/build/windows-release}
# The same sources and cache as build-player.sh, so the build tree does not take a player it
# cannot rebuild for one it has no sources of.
cmake --preset windows -B "$build" -DVIDORRA_TESTS=OFF -DVIDORRA_WERROR=ON \
  -DVIDORRA_THIRD_PARTY_DIR="${VIDORRA_THIRD_PARTY:-$top/../shared/third-party}" \
  -DVIDORRA_PLAYER_BUILD_DIR="${VIDORRA_PLAYER_CACHE:-$top/build/player}" \
  -DVIDORRA_PLAYER="$player" >/dev/null
cmake --build "$build" -j"${VIDORRA_JOBS:-$(nproc)}" --target vidorra
exe=$(find "$build/src/window" -maxdepth 1 -name vidorra.exe | head -n 1)
[ -n "$exe" ] || { echo "make-zip: the build made no vidorra.exe" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
name=vidorra-$version-win32
source_name=$name-player-source
mkdir "$stage/$name"
i686-w64-mingw32-strip -o "$stage/$name/vidorra.exe" "$exe"
# Windows text files: CR LF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

if [ -z "$shipped" ]; then
  sed -e "s|@VERSION@|$version|g" \
    -e "s|@PLAYER_NAME@|$(basename "$player")|g" \
    -e "s|@PLAYER_SIZE@|$(stat -c %s "$player")|g" \
    -e "s|@PLAYER_SHA256@|$(sha256sum "$player" | cut -d' ' -f1)|g" \
    "$here/README-Windows-own-player.txt" >"$stage/readme"
  crlf "$stage/readme" "$stage/$name/README.txt"
  rm -f "$out/$name.zip"
  (cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
  echo "$out/$name.zip"
  exit 0
fi

# The whole product: the player as built, the licences it and the program come with.
licences=$shipped/licences
cp "$player" "$stage/$name/mplayer.exe"
sed -e "s|@VERSION@|$version|g" \
  -e "s|@MPLAYER_VERSION@|$(cat "$licences/mplayer-version")|g" \
  -e "s|@FFMPEG_VERSION@|$(cat "$licences/ffmpeg-version")|g" \
  -e "s|@SOURCE_ARCHIVE@|$source_name.zip|g" \
  "$here/README-Windows.txt" >"$stage/readme"
crlf "$stage/readme" "$stage/$name/README.txt"
crlf "$top/LICENSE" "$stage/$name/LICENSE.txt"
crlf "$licences/MPlayer-LICENSE" "$stage/$name/MPlayer-LICENSE.txt"
crlf "$licences/MPlayer-Copyright" "$stage/$name/MPlayer-Copyright.txt"
crlf "$licences/FFmpeg-COPYING.LGPLv2.1" "$stage/$name/FFmpeg-COPYING.LGPLv2.1.txt"
rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip \
  "$name/vidorra.exe" "$name/mplayer.exe" "$name/README.txt" "$name/LICENSE.txt" \
  "$name/MPlayer-LICENSE.txt" "$name/MPlayer-Copyright.txt" "$name/FFmpeg-COPYING.LGPLv2.1.txt")

# The player's corresponding source: what build-player.sh was given, and the script itself.
mkdir "$stage/$source_name"
while read -r file; do cp "$file" "$stage/$source_name/"; done <"$shipped/sources"
cp "$here/build-player.sh" "$stage/$source_name/"
# vidorra.exe is under the GPL too: its source is the checkout it was built from, as it stands.
"$top/scripts/project-files.sh" |
  tar -C "$top" --null -T - --transform "s|^|vidorra-$version/|" -czf \
    "$stage/$source_name/vidorra-$version-source.tar.gz"
cat >"$stage/readme" <<EOF
The source of mplayer.exe in $name.zip
================================================

mplayer.exe is MPlayer $(cat "$licences/mplayer-version") with FFmpeg $(cat "$licences/ffmpeg-version") (Debian's source package, with
Debian's patches), built for 32-bit Windows by build-player.sh with MinGW-w64 (i686). On Debian:

  apt-get install gcc-mingw-w64-i686 binutils-mingw-w64-i686 nasm make gcc patch xz-utils
  bash build-player.sh --sources . --out build
  # the player: build/mplayer.exe

The tarballs (SHA-256):
$(cd "$stage/$source_name" && sha256sum -- *.tar.* | sed 's/^/  /')

Where they come from: MPlayer's Subversion repository (trunk, the revision in the name), and
Debian's source package "ffmpeg" (the .dsc holds the checksums of the FFmpeg files).

vidorra-$version-source.tar.gz is the source of vidorra.exe itself; its README says how to build it.
EOF
crlf "$stage/readme" "$stage/$source_name/README.txt"
rm -f "$out/$source_name.zip"
(cd "$stage" && cmake -E tar cf "$out/$source_name.zip" --format=zip "$source_name")
echo "$out/$name.zip"
echo "$out/$source_name.zip"
