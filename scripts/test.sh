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

# Reads ctest's log (BUILD_DIR/Testing/Temporary/LastTest.log) and prints, tab-separated, each
# test's first reason for a skip ("reason", test, text), and each GoogleTest case that skipped
# inside it ("case", test, case, text).
skip_details() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name)
      first = ""; reason = ""; after = 0; next }
    name == "" { next }
    after { reason = $0; after = 0
      if (first == "") { first = $0; print "reason\t" name "\t" $0 }
      next }
    /: Skipped$/ { after = 1; next }
    /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ { print "case\t" name "\t" $4 "\t" reason; next }
    first == "" && (tolower($0) ~ /^(skipped:|skip )/ || tolower($0) ~ /: skipped$/) {
      first = $0; print "reason\t" name "\t" $0 }
  ' "$1" 2>/dev/null
}

# Adds ctest's counts from its closing lines to the totals: ctest counts a skipped test among
# the passed ones and lists it among those that did not run, so it is taken out of them here.
# A GoogleTest case that skipped inside a suite ctest runs whole is counted as skipped too; the
# suite itself passed.
count_ctest() {
  local log=$1 build=$2 line total bad kind name text reason run=${2##*/}
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  local -A notrun=() broken=() reasons=()
  while IFS= read -r name; do notrun[$name]=1; done < <(
    sed -n '/^The following tests did not run:/,/^$/p' "$log" |
      sed -nE 's/^\s*[0-9]+ - (.*) \((Skipped|Disabled)\)$/\1/p')
  while IFS= read -r name; do broken[$name]=1; done < <(
    sed -n '/^The following tests FAILED:/,/^$/p' "$log" | sed -nE 's/^\s*[0-9]+ - (.*) \([^)]*\)$/\1/p')
  passed=$((passed + total - bad - ${#notrun[@]}))
  failed=$((failed + bad))
  skipped=$((skipped + ${#notrun[@]}))
  while IFS=$'\t' read -r kind name text reason; do
    if [ "$kind" = reason ]; then
      reasons[$name]=$text
    elif [ -z "${notrun[$name]:-}" ] && [ -z "${broken[$name]:-}" ]; then
      skipped=$((skipped + 1))
      skips+=("$run: $name: $text: ${reason:-(no reason given)}")
    fi
  done < <(skip_details "$build/Testing/Temporary/LastTest.log")
  for name in "${!notrun[@]}"; do skips+=("$run: $name: ${reasons[$name]:-(no reason given)}"); done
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
  local log
  log=$(mktemp)
  ctest --preset "$preset" -j"$jobs" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  count_ctest "$log" "build/$preset"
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
  wine_log=$(mktemp)
  step "Windows build and tests under Wine" bash -c 'tests/real/wine/run.sh "$1" 2>&1 | tee "$2"; exit ${PIPESTATUS[0]}' _ "$xdir" "$wine_log"
  count_ctest "$wine_log" "${VIDORRA_WINE_BUILD_DIR:-build/windows}"
  rm -f "$wine_log"
fi

tests/harness/x11/xsession.sh stop "$xdir" >/dev/null 2>&1
step "The user's HOME unchanged" private_home_leave

echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "Failed steps: ${failures[*]}"
  [ "$failed" -eq 0 ] && failed=${#failures[@]}
fi
if [ ${#skips[@]} -gt 0 ]; then
  echo "Skipped:"
  printf '  %s\n' "${skips[@]}"
fi
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ ${#failures[@]} -eq 0 ] && [ "$failed" -eq 0 ]
