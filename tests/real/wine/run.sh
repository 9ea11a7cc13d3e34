#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Windows program with MinGW (the windows-ci preset) and runs its tests under Wine, in
# a fresh Wine prefix of its own: the contract suite on the Win32 backend, the unit and logic
# suites on the headless backend with real Win32 processes and pipes, the program itself in
# real windows (tests/real/wine/window-test.sh), and with the real mplayer.exe built from source
# (real-player-test.sh, player-build-test.sh, zip-test.sh). Ends with ctest's summary line;
# ctest's results are also left in BUILD/Testing/junit.xml, which scripts/test.sh counts.
#
#   tests/real/wine/run.sh [XSESSION_DIR]
# XSESSION_DIR is a session started by tests/harness/x11/xsession.sh; without one, DISPLAY is used
# if set, else a session of this script's own is started. VIDORRA_WINE_BUILD_DIR puts the build
# somewhere other than the preset's build/windows.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../../.." && pwd)
cd "$top"
started=$SECONDS

for tool in wine wineboot wineserver winepath i686-w64-mingw32-g++-posix xdotool xwininfo import; do
  command -v "$tool" >/dev/null || { echo "wine tests: $tool is not installed" >&2; exit 1; }
done

source "$top/tests/harness/support/private-home.sh"
source "$top/tests/harness/support/wine-prefix.sh"
source "$top/tests/harness/support/x-session.sh"
private_home_enter || exit 1
prefix=$(mktemp -d)
own_session=$(mktemp -d)
cleanup() {
  # Only this prefix's server and the programs it still runs: everything here was started by us.
  wine_prefix_end "$prefix"
  rm -rf "$prefix"
  x_session_leave "$own_session"
  rm -rf "$own_session"
}
trap 'rc=$?; cleanup; private_home_leave || rc=1; exit $rc' EXIT

if [ $# -ge 1 ] && [ -f "$1/display" ]; then
  DISPLAY=$(cat "$1/display")
fi
x_session_enter "$own_session" || exit 1

# A prefix made for this run, in the Wine configuration the benchmarks share.
echo "== Wine prefix ($(wine --version))"
wine_prefix_setup "$prefix" || { echo "wine tests: the Wine prefix could not be set up" >&2; exit 1; }
echo "   ready after $((SECONDS - started)) s"

build=${VIDORRA_WINE_BUILD_DIR:-$top/build/windows}
echo "== Windows build in $build"
build_started=$SECONDS
cmake --preset windows-ci -B "$build" >"$prefix/configure.log" 2>&1 ||
  { cat "$prefix/configure.log"; exit 1; }
cmake --build "$build" -j"${VIDORRA_JOBS:-$(nproc)}" || exit 1
echo "   built in $((SECONDS - build_started)) s"

echo "== Tests under Wine"
tests_started=$SECONDS
# The desktop process, held for the whole run with no test's output (see KeepDesktop.cpp).
wine "$build/tests/real/wine/keep_desktop.exe" </dev/null >/dev/null 2>&1 &
desktop_up() {
  local p
  for p in $(pgrep -f 'explorer\.exe /desktop'); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" && return 0
  done
  return 1
}
for _ in $(seq 150); do desktop_up && break; sleep 0.2; done
desktop_up || echo "   (no Wine desktop process yet; a test may start it)"
# The suites share one display: the real-window test runs alone (RUN_SERIAL); the preset runs four
# at a time. Passed tests' output kept whole in the JUnit file: the cases that skipped inside
# them are read from it.
rm -f "$build/Testing/junit.xml"
ctest --preset windows-ci --test-dir "$build" --output-junit "$build/Testing/junit.xml" \
  --test-output-size-passed 0
rc=$?
echo "   tests took $((SECONDS - tests_started)) s; the Wine part $((SECONDS - started)) s in all"
exit $rc
