#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows figures under Wine, with the real mplayer.exe built from source: ProbeFile against
# a bare "mplayer.exe -identify" in turns, vidorra.exe's start to its window shown, and Return in
# its Open dialog to the play run's start against a bare identify and play run.
#   bench/wine.sh [RUNS]       (default 9 runs each; the probe three times that)
# Builds the windows preset's benchmark into VIDORRA_WINE_BENCH_BUILD (default
# build/wine-bench), runs in a Wine prefix of its own, and uses $DISPLAY when it is set, or an X
# session of its own.
set -euo pipefail
runs=${1:-9}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${VIDORRA_WINE_BENCH_BUILD:-$top/build/wine-bench}
jobs=${VIDORRA_JOBS:-$(nproc)}
media=$top/../shared/media

cmake --preset windows -B "$build" -DVIDORRA_TESTS=OFF -DVIDORRA_BENCH=ON >/dev/null
cmake --build "$build" --target wine_bench vidorra -j "$jobs" >/dev/null

# A HOME and XDG folders of its own (nothing new when bench/run.sh already made them).
source "$top/tests/harness/support/private-home.sh"
source "$top/tests/harness/support/x-session.sh"
source "$top/tests/harness/support/wine-prefix.sh"
private_home_enter
work=$(mktemp -d)
cleanup() {
  wine_prefix_end "$work/prefix"
  x_session_leave "$work/x"
  rm -rf "$work"
  private_home_leave >&2 || exit 1
}
trap cleanup EXIT
x_session_enter "$work/x"
# The Wine the tests run under, in a prefix of the benchmark's own.
wine_prefix_setup "$work/prefix"
# The program as the zip unpacks it: vidorra.exe and mplayer.exe side by side.
mkdir "$work/Vidorra"
cp "$build/src/window/vidorra.exe" "$build/bench/mplayer.exe" "$work/Vidorra/"

echo "Vidorra under Wine ($(wine --version)): $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores"
echo "(median, then min and max; ratios from the medians)"
echo
for file in tvrncove.bik credits.bik; do
  echo "$file"
  wine "$build/bench/wine_bench.exe" probe "$(winepath -w "$media/$file")" $((runs * 3)) |
    tr -d '\r'
done
echo
wine "$build/bench/wine_bench.exe" startup "$(winepath -w "$work/Vidorra/vidorra.exe")" "$runs" |
  tr -d '\r'
echo
wine "$build/bench/wine_bench.exe" open "$(winepath -w "$work/Vidorra/vidorra.exe")" \
  "$(winepath -w "$media/tvrncove.bik")" "$runs" | tr -d '\r'
