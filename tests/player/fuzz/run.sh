#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the probe's fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs it for a bounded time on a copy of the seed corpus.
#   tests/player/fuzz/run.sh SECONDS [libFuzzer options...]
# Exits non-zero on a finding; the input that caused it is kept under the build directory's
# findings/. VIDORRA_FUZZ_BUILD names the build directory (default build/fuzz), VIDORRA_JOBS the
# build's parallel jobs.
set -euo pipefail
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [libFuzzer options...]" >&2
  exit 2
fi
seconds=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
build=${VIDORRA_FUZZ_BUILD:-$top/build/fuzz}
jobs=${VIDORRA_JOBS:-$(nproc)}

# A HOME and XDG folders of its own; the user's HOME is checked at the end.
source "$top/tests/harness/support/private-home.sh"
private_home_enter
work=$(mktemp -d)
trap 'rm -rf "$work"; private_home_leave || status=1; exit "${status:-1}"' EXIT

cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVIDORRA_FUZZ=ON -DVIDORRA_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target probe_output_fuzz -j "$jobs"

mkdir -p "$work/corpus" "$build/findings"
# Each recorded output twice: read in one piece (no boundaries), and cut at three points that
# fall inside the key lines of most recordings.
for file in "$here"/corpus/*.txt; do
  name=$(basename "$file" .txt)
  { printf '\000'; cat "$file"; } >"$work/corpus/$name-whole"
  { printf '\003\000\004\020\004\040\004'; cat "$file"; } >"$work/corpus/$name-cut"
done

# And one longer than a full read (10240 bytes), so that the reads' loop is reached from the start.
{
  printf '\000'
  for _ in 1 2 3; do cat "$here"/corpus/*.txt; done
} >"$work/corpus/long-whole"

echo "Fuzzing the probe's output handling for $seconds s"
status=0
(cd "$work" && ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1} \
  "$build/tests/player/fuzz/probe_output_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -dict="$here/probe.dict" \
  -artifact_prefix="$build/findings/" "$@" "$work/corpus") || status=$?
if [ "$status" -ne 0 ]; then
  echo "Finding (exit $status); inputs kept in $build/findings:" >&2
  ls -l "$build/findings" >&2 || true
  echo "Replay one with: $build/tests/player/fuzz/probe_output_fuzz FILE" >&2
fi
exit "$status"
