#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The player built from source (packaging/build-player.sh):
#   - asked again for the same sources, the build hands back its cached player untouched;
#   - linked twice more from the same objects, it gives the same bytes, the identity block
#     (bytes 4096 to 8191) first of all: the link stamps no time into the file;
#   - it is a 32-bit PE program that needs no DLL beyond those of Windows.
#
#   player-build-test.sh BUILD_SCRIPT CACHE_DIR SOURCES_DIR PLAYER
set -uo pipefail
usage="usage: player-build-test.sh BUILD_SCRIPT CACHE_DIR SOURCES_DIR PLAYER"
script=${1:?$usage}
cache=${2:?$usage}
sources=${3:?$usage}
player=${4:?$usage}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"
block() { dd if="$1" bs=4096 skip=1 count=1 status=none | sha256sum | cut -d' ' -f1; }
state() { stat -c '%Y %s' "$player" "$cache/build.log"; sha256sum "$player"; }

# ---- The cache ----
before=$(state)
again=$(bash "$script" --out "$cache" --sources "$sources" 2>"$work/again.err")
check "a second build hands back the same player" test "$again" = "$cache/mplayer.exe" -a \
  "$(cd "$(dirname "$again")" && pwd)/mplayer.exe" -ef "$player"
check "a second build builds nothing (no message, player and log untouched)" \
  test ! -s "$work/again.err" -a "$(state)" = "$before"

# ---- Linking twice ----
for name in first second; do
  bash "$script" --out "$cache" --sources "$sources" --relink "$work/$name.exe" >/dev/null ||
    echo "     linking into $name.exe failed"
done
check "two links give the same identity block (bytes 4096 to 8191)" \
  test -s "$work/first.exe" -a "$(block "$work/first.exe")" = "$(block "$work/second.exe")"
check "two links give the same file" cmp -s "$work/first.exe" "$work/second.exe"
check "and that is the shipped player" cmp -s "$work/first.exe" "$player"

# ---- What the player is ----
headers=$("$objdump" -p "$player") || { echo "FAIL $objdump cannot read $player"; exit 1; }
check "a 32-bit x86 PE file" grep -q 'file format pei-i386' <<<"$headers"
# The COFF header's TimeDateStamp: 4 bytes at 8 past the "PE\0\0" signature.
pe=$(od -A n -t u4 -j 60 -N 4 "$player" | tr -d ' ')
stamp=$(od -A n -t u4 -j $((pe + 8)) -N 4 "$player" | tr -d ' ')
check "no time stamp in the PE header (got $stamp)" test "$stamp" = 0
dlls=$(sed -n -E 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
extra=$(grep -v -x -E 'kernel32|user32|gdi32|shell32|msvcrt|advapi32|ole32|winmm|ws2_32|bcrypt|opengl32|ddraw|dsound|d3d9' \
  <<<"$(sed 's/\.dll$//' <<<"$dlls")")
check "no DLL beyond the system's (imports: $(echo $dlls))" test -n "$dlls" -a -z "$extra"

[ "$failures" -eq 0 ]
