#!/usr/bin/env bash
# Builds the release vidorra.exe for the given Windows player and packs it with the
# installation text into a zip:
#   packaging/make-zip.sh PATH/mplayer.exe [OUTPUT_DIR]
# The player's identity (four bytes of its second 4 KiB block) is built into vidorra.exe, so
# the archive is for that player build alone; the text names it by size and SHA-256. The player
# itself is not packed: the user installs it beside vidorra.exe.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)

player=${1:?usage: packaging/make-zip.sh PATH/mplayer.exe [OUTPUT_DIR]}
out=${2:-$top/build}
[ -f "$player" ] || { echo "make-zip: no player file at $player" >&2; exit 1; }
player=$(cd "$(dirname "$player")" && pwd)/$(basename "$player")
mkdir -p "$out"
out=$(cd "$out" && pwd)

build=${VIDORRA_RELEASE_BUILD_DIR:-$top/build/windows-release}
cmake --preset windows -B "$build" -DVIDORRA_TESTS=OFF -DVIDORRA_WERROR=ON \
  -DVIDORRA_PLAYER="$player" >/dev/null
cmake --build "$build" -j"${VIDORRA_JOBS:-$(nproc)}" --target vidorra
exe=$(find "$build/src/window" -maxdepth 1 -name vidorra.exe | head -n 1)
[ -n "$exe" ] || { echo "make-zip: the build made no vidorra.exe" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
name=vidorra-$version-win32
mkdir "$stage/$name"
i686-w64-mingw32-strip -o "$stage/$name/vidorra.exe" "$exe"
sed -e "s|@VERSION@|$version|g" \
  -e "s|@PLAYER_NAME@|$(basename "$player")|g" \
  -e "s|@PLAYER_SIZE@|$(stat -c %s "$player")|g" \
  -e "s|@PLAYER_SHA256@|$(sha256sum "$player" | cut -d' ' -f1)|g" \
  "$here/README-Windows.txt" | sed 's/$/\r/' >"$stage/$name/README.txt"

rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
echo "$out/$name.zip"
