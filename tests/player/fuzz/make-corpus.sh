#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Records the seed corpus: what Debian's mplayer prints when it identifies the sample videos and a
# few files made with ffmpeg (other sizes, with sound, damaged, not media at all). The files are
# named by their short names from a scratch directory, so no path of this machine gets in.
#   tests/player/fuzz/make-corpus.sh [MEDIA_DIR]   (default: ../shared/media beside the checkout)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
media=${1:-$top/../shared/media}
out=$here/corpus
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# A home of its own: mplayer writes its config file on the first run and says so.
export HOME=$scratch/home
mkdir -p "$HOME"
mplayer -really-quiet -ao null -vo null -frames 0 /dev/null >/dev/null 2>&1 || true

make() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
for bik in "$media"/*.bik; do ln -s "$bik" "$(basename "$bik")"; done
make -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 -t 2 \
  -c:v mpeg4 -c:a mp2 sound.avi
make -f lavfi -i testsrc=size=1920x1080:rate=30 -t 1 -c:v mpeg4 -q:v 20 large.avi
make -f lavfi -i testsrc=size=33x17:rate=10 -t 1 -c:v ffv1 odd.mkv
make -f lavfi -i sine=frequency=220 -t 1 soundonly.wav
# Damaged: the header of one file, the rest overwritten with a pattern; and a cut-off file.
head -c 4096 sound.avi >damaged.avi
head -c 65536 < <(yes damaged) >>damaged.avi
head -c 20000 tvrncove.bik >cut.bik
printf 'not a video at all\n' >text.bik
: >empty.bik

for file in *.bik *.avi *.mkv *.wav; do
  name=${file%.*}-${file##*.}
  code=0
  mplayer -ao null -vo null -frames 0 -identify "$file" >"$out/$name.txt" 2>&1 || code=$?
  echo "$file: exit $code, $(wc -c <"$out/$name.txt") bytes"
done
