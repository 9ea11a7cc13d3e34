#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what the tests need, builds every configuration and runs every test:
# the Linux build (headless, GTK in its own Xvfb with openbox, the real mplayer), the same suite
# with AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run, and the Windows
# program built with MinGW and tested under Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

scripts/install-deps.sh --wine || exit 1

jobs=$(nproc)
passed=0
failed=0
failures=()

# Adds ctest's counts from its closing line to the totals.
count_ctest() {
  local log=$1 line total bad
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

# step NAME COMMAND...: runs one step, keeps going after a failure so the log shows them all.
step() {
  local name=$1
  shift
  echo
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    echo "=== $name: ok ($((SECONDS - start)) s)"
  else
    echo "=== $name: FAILED ($((SECONDS - start)) s)"
    failures+=("$name")
  fi
}

# Every step runs with a HOME and XDG folders of its own; the user's HOME is checked at the end.
source tests/support/private-home.sh
private_home_enter || exit 1

xdir=$(mktemp -d)
cleanup() {
  tests/xharness/xsession.sh stop "$xdir" >/dev/null 2>&1 || true
  rm -rf "$xdir"
  private_home_leave >/dev/null 2>&1 || true
}
trap cleanup EXIT

step "Licence lines" scripts/check-spdx.sh
step "X session" tests/xharness/xsession.sh start "$xdir"
DISPLAY=$(cat "$xdir/display" 2>/dev/null || echo :99)
# No desktop session here: settings in memory, no accessibility bus.
export DISPLAY GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

run_ctest() {
  local preset=$1
  shift
  local log
  log=$(mktemp)
  ctest --preset "$preset" -j"$jobs" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  count_ctest "$log"
  rm -f "$log"
  return "$rc"
}

build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" && cmake --build --preset "$preset" -j"$jobs"
}

step "Linux build" build linux-ci
step "Linux tests" run_ctest linux-ci
# What the desktop cases measured, which ctest keeps in its log.
grep -h "start to mapped on" build/linux-ci/Testing/Temporary/LastTest.log 2>/dev/null || true
# Installs system-wide (as root) and purges again: the .deb made from the build just tested.
step "Debian package" tests/package/run.sh build/linux-ci
step "Sanitizer build" build linux-sanitize
# GTK and fontconfig keep caches for the process's life; leaks are not what this run looks for.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
step "Sanitizer tests" run_ctest linux-sanitize
unset ASAN_OPTIONS UBSAN_OPTIONS
if [ -x tests/fuzz/run.sh ]; then
  step "Fuzzing (bounded)" tests/fuzz/run.sh 60
fi
if [ -x tests/wine/run.sh ]; then
  wine_log=$(mktemp)
  step "Windows build and tests under Wine" bash -c 'tests/wine/run.sh "$1" 2>&1 | tee "$2"; exit ${PIPESTATUS[0]}' _ "$xdir" "$wine_log"
  count_ctest "$wine_log"
  rm -f "$wine_log"
fi

tests/xharness/xsession.sh stop "$xdir" >/dev/null 2>&1
step "The user's HOME unchanged" private_home_leave

echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "Failed steps: ${failures[*]}"
  [ "$failed" -eq 0 ] && failed=${#failures[@]}
fi
echo "tests: $passed passed, $failed failed"
[ ${#failures[@]} -eq 0 ] && [ "$failed" -eq 0 ]
