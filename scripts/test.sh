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
skipped=0
failures=()
# "NAME: REASON", one for each test that did not run all its checks.
skips=()
# "RUN: NAME", each test that failed once and passed when it was run again.
retried=()

# Adds one ctest run's counts to the totals, from the JUnit file ctest wrote
# (scripts/ctest-results.py): a skipped test is counted apart from the passed ones, and so is a
# GoogleTest case that skipped inside a suite ctest runs whole (the suite itself passed).
count_ctest() {
  local junit=$1 run=$2 line
  while IFS= read -r line; do
    case $line in
      "passed "*) passed=$((passed + ${line#* })) ;;
      "failed "*) failed=$((failed + ${line#* })) ;;
      "skipped "*) skipped=$((skipped + ${line#* })) ;;
      "skip "*) skips+=("${line#* }") ;;
    esac
  done < <(python3 scripts/ctest-results.py "$run" "$junit" || echo "failed 1")
}

# step NAME COMMAND...: runs one step, keeps going after a failure so the log shows them all.
step() {
  local name=$1
  shift
  echo
  echo "=== $name"
  local start=$SECONDS rc=0
  "$@" || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "=== $name: ok ($((SECONDS - start)) s)"
  elif [ "$rc" -eq 77 ]; then
    # The step's own last line says why.
    echo "=== $name: skipped ($((SECONDS - start)) s)"
    skipped=$((skipped + 1))
    skips+=("$name: ${step_skip_reason:-(no reason given)}")
  else
    echo "=== $name: FAILED ($((SECONDS - start)) s)"
    failures+=("$name")
  fi
}

# Every step runs with a HOME and XDG folders of its own; the user's HOME is checked at the end.
source tests/harness/support/private-home.sh
private_home_enter || exit 1

xdir=$(mktemp -d)
cleanup() {
  tests/harness/x11/xsession.sh stop "$xdir" >/dev/null 2>&1 || true
  rm -rf "$xdir"
  private_home_leave >/dev/null 2>&1 || true
}
trap cleanup EXIT

step "Licence lines" scripts/check-spdx.sh
step "Include rules" scripts/check-includes.sh
step "X session" tests/harness/x11/xsession.sh start "$xdir"
DISPLAY=$(cat "$xdir/display" 2>/dev/null || echo :99)
# No desktop session here: settings in memory, no accessibility bus.
export DISPLAY GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

run_ctest() {
  local preset=$1
  shift
  local junit out name rc=0
  junit=$(mktemp)
  out=$(mktemp)
  # Passed tests' output kept whole: the cases that skipped inside them are read from it.
  ctest --preset "$preset" -j"$jobs" --output-junit "$junit" --test-output-size-passed 0 "$@" |
    tee "$out"
  rc=${PIPESTATUS[0]}
  count_ctest "$junit" "$preset"
  # Run again by --repeat: a test that ctest shows as failed, and then as passed.
  while IFS= read -r name; do retried+=("$preset: $name"); done < <(awk '
      / Test +#[0-9]+: / {
        name = $0; sub(/.* Test +#[0-9]+: /, "", name); sub(/ \.+.*$/, "", name)
        if ($0 ~ /\*\*\*Failed/) failed[name] = 1
        else if ($0 ~ / Passed / && failed[name]) print name
      }' "$out")
  rm -f "$junit" "$out"
  return "$rc"
}

# The Linux suite; the cases on the desktops' own window managers, which answer in their own
# time, are run again once when they fail, and named in the summary when they passed then.
linux_tests() {
  local rc=0
  run_ctest linux-ci -LE desktop || rc=1
  run_ctest linux-ci -L desktop --repeat until-pass:2 || rc=1
  return "$rc"
}

build() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" && cmake --build --preset "$preset" -j"$jobs"
}

step "Linux build" build linux-ci
step "Linux tests" linux_tests
# What the desktop cases measured, which ctest keeps in its log.
grep -h "start to mapped on" build/linux-ci/Testing/Temporary/LastTest.log 2>/dev/null || true
# Installs system-wide (as root) and purges again: the .deb made from the build just tested.
package_log=$(mktemp)
package() {
  local rc
  tests/package/run.sh build/linux-ci 2>&1 | tee "$package_log"
  rc=${PIPESTATUS[0]}
  step_skip_reason=$(grep '^SKIP ' "$package_log" | tail -n 1 | cut -c6-)
  return "$rc"
}
step "Debian package" package
step_skip_reason=""
rm -f "$package_log"
step "Sanitizer build" build linux-sanitize
# GTK and fontconfig keep caches for the process's life; leaks are not what this run looks for.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
step "Sanitizer tests" run_ctest linux-sanitize
unset ASAN_OPTIONS UBSAN_OPTIONS
if [ -x tests/player/fuzz/run.sh ]; then
  step "Fuzzing (bounded)" tests/player/fuzz/run.sh 60
fi
if [ -x tests/real/wine/run.sh ]; then
  wine_build=${VIDORRA_WINE_BUILD_DIR:-build/windows}
  # run.sh leaves ctest's JUnit file in the build; one from an earlier run must not count.
  rm -f "$wine_build/Testing/junit.xml"
  step "Windows build and tests under Wine" tests/real/wine/run.sh "$xdir"
  count_ctest "$wine_build/Testing/junit.xml" "${wine_build##*/}"
fi

tests/harness/x11/xsession.sh stop "$xdir" >/dev/null 2>&1
step "The user's HOME unchanged" private_home_leave

echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "Failed steps: ${failures[*]}"
  [ "$failed" -eq 0 ] && failed=${#failures[@]}
fi
if [ ${#retried[@]} -gt 0 ]; then
  echo "Failed once, passed when run again:"
  printf '  %s\n' "${retried[@]}"
fi
if [ ${#skips[@]} -gt 0 ]; then
  echo "Skipped:"
  printf '  %s\n' "${skips[@]}"
fi
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ ${#failures[@]} -eq 0 ] && [ "$failed" -eq 0 ]
