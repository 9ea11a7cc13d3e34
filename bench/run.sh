#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs every benchmark once and prints the figures: each the median of several runs, with the
# minimum and maximum beside it, and the ratios measured side by side in the same run.
#   bench/run.sh [RUNS]        (default 9 runs each)
# Needs the program's build packages, mplayer, mpv and ffmpeg. Uses $DISPLAY when it is set, or
# an X session of its own (Xvfb with openbox). VIDORRA_BENCH_BUILD names the build directory
# (default build/bench), VIDORRA_JOBS the build's parallel jobs.
set -euo pipefail
runs=${1:-9}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${VIDORRA_BENCH_BUILD:-$top/build/bench}
jobs=${VIDORRA_JOBS:-$(nproc)}
media=$top/../shared/media

# A HOME and XDG folders of its own; the user's HOME is checked at the end.
source "$top/tests/harness/support/private-home.sh"
source "$top/tests/harness/support/x-session.sh"
private_home_enter
work=$(mktemp -d)
cleanup() {
  x_session_leave "$work/x"
  rm -rf "$work"
  private_home_leave >&2 || exit 1
}
trap cleanup EXIT

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIDORRA_TESTS=OFF \
  -DVIDORRA_BENCH=ON >/dev/null
cmake --build "$build" --target probe_bench window_bench dialog_bench dialog_return vidorra \
  -j "$jobs" >/dev/null

x_session_enter "$work/x"
# A video with a picture in every frame, longer than the 10 seconds the CPU time is taken over.
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=640x480:rate=25 -t 15 \
  -c:v mpeg4 -q:v 5 "$work/fifteen-seconds.avi"

echo "Vidorra benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs each"
echo "(median, then min and max; ratios from the medians)"
echo
# The probe is short and its ratio is a near thing: three times the runs.
for file in tvrncove.bik credits.bik; do
  echo "$file"
  "$build/bench/probe_bench" "$media/$file" $((runs * 3))
done
echo
# Start-up first: the first program to connect to a new X server is slower and larger for it,
# and start-up leaves that out as its warm-up run.
"$build/bench/window_bench" startup "$build/src/window/vidorra" "$runs"
echo
echo "tvrncove.bik"
"$build/bench/window_bench" open "$media/tvrncove.bik" "$runs"
echo
echo "tvrncove.bik"
# Typed path, list row and double-click; the file is chosen from a folder of the benchmark's own.
"$build/bench/dialog_bench" "$build/src/window/vidorra" "$build/bench/dialog_return" \
  "$(readlink -f "$build/bench/mplayer")" "$media/tvrncove.bik" "$runs"
echo
"$build/bench/window_bench" cpu "$work/fifteen-seconds.avi" 10 3
# The Windows figures under Wine, when the Windows build's tools are here.
if command -v wine >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null; then
  echo
  "$here/wine.sh" "$runs"
fi
