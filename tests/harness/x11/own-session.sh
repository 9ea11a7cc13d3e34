#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a suite in an X session of its own (Xvfb with openbox, on a screen of the size given), for
# suites that change the session itself (its keyboard layout) or need another screen. The suite
# gets DISPLAY; the session ends with it.
#   own-session.sh WIDTHxHEIGHT COMMAND [ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 2 ] || {
  echo "usage: $0 WIDTHxHEIGHT COMMAND [ARGUMENTS...]" >&2
  exit 2
}
size=$1
shift

dir=$(mktemp -d)
cleanup() {
  "$here/xsession.sh" stop "$dir" >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT

"$here/xsession.sh" start "$dir" "$size" >/dev/null || exit 1
# In the background, so a stop (a test runner's timeout) ends the suite and the session at once.
DISPLAY=$(cat "$dir/display") "$@" &
suite=$!
trap 'kill "$suite" 2>/dev/null; wait "$suite"; exit 143' TERM INT
wait "$suite"
