#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A HOME and XDG folders of the tests' own, and a check that the user's HOME is unchanged after.
# GTK adds each opened file to the recent-files list below HOME, and mplayer makes ~/.mplayer.
#
# Sourced: private_home_enter exports the private folders (nothing when an outer script already
# did), private_home_leave compares the user's HOME with how it was and removes the folders;
# it fails when the HOME changed.
# Run: tests/harness/support/private-home.sh COMMAND [ARGS...] runs one command that way.

# What a test run could touch in a HOME: the names at its top, and below these, each entry's
# type, size and modification time. Bounded in depth, so a large cache stays quick to list.
private_home_fingerprint() {
  local home=$1
  (
    cd "$home" 2>/dev/null || exit 0
    find . -mindepth 1 -maxdepth 1 -printf '%P %y\n' | LC_ALL=C sort
    for path in .mplayer .wine .config .cache .local .fontconfig .dbus .pki .thumbnails \
      .recently-used.xbel .Xauthority .ICEauthority .xsession-errors .gtk-bookmarks; do
      [ -e "$path" ] || [ -L "$path" ] || continue
      find "$path" -maxdepth 4 -printf '%p %y %s %T@\n' 2>/dev/null | LC_ALL=C sort
    done
  )
}

private_home_enter() {
  if [ -n "${VIDORRA_PRIVATE_HOME:-}" ]; then
    PRIVATE_HOME_OWNED=""
    return 0
  fi
  PRIVATE_HOME_USER=${HOME:-}
  # As export prints them, made global, so that leaving can put them back from a function.
  PRIVATE_HOME_SAVED=$(export -p | grep -E '^declare -x (HOME|XDG_[A-Z]+_(HOME|DIR))=' |
    sed 's/^declare -x /declare -gx /' || true)
  PRIVATE_HOME_OWNED=$(mktemp -d "${TMPDIR:-/tmp}/vidorra-home-XXXXXX") || return 1
  PRIVATE_HOME_BEFORE=$PRIVATE_HOME_OWNED/user-home-before
  if [ -n "$PRIVATE_HOME_USER" ]; then
    private_home_fingerprint "$PRIVATE_HOME_USER" >"$PRIVATE_HOME_BEFORE"
  fi
  mkdir -p "$PRIVATE_HOME_OWNED"/{home,config,data,cache,state,runtime}
  chmod 0700 "$PRIVATE_HOME_OWNED/runtime"
  export VIDORRA_PRIVATE_HOME=$PRIVATE_HOME_OWNED
  export HOME=$PRIVATE_HOME_OWNED/home
  export XDG_CONFIG_HOME=$PRIVATE_HOME_OWNED/config
  export XDG_DATA_HOME=$PRIVATE_HOME_OWNED/data
  export XDG_CACHE_HOME=$PRIVATE_HOME_OWNED/cache
  export XDG_STATE_HOME=$PRIVATE_HOME_OWNED/state
  export XDG_RUNTIME_DIR=$PRIVATE_HOME_OWNED/runtime
}

# Prints what changed in the user's HOME, if anything, and fails then.
private_home_leave() {
  [ -n "${PRIVATE_HOME_OWNED:-}" ] || return 0
  local status=0
  if [ -n "$PRIVATE_HOME_USER" ]; then
    local after=$PRIVATE_HOME_OWNED/user-home-after
    private_home_fingerprint "$PRIVATE_HOME_USER" >"$after"
    if ! cmp -s "$PRIVATE_HOME_BEFORE" "$after"; then
      echo "The tests changed $PRIVATE_HOME_USER:" >&2
      diff "$PRIVATE_HOME_BEFORE" "$after" | grep '^[<>]' | head -n 40 >&2
      status=1
    else
      echo "$PRIVATE_HOME_USER is as it was before the tests"
    fi
  fi
  rm -rf "$PRIVATE_HOME_OWNED"
  PRIVATE_HOME_OWNED=""
  unset VIDORRA_PRIVATE_HOME HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME \
    XDG_RUNTIME_DIR
  eval "$PRIVATE_HOME_SAVED"
  return "$status"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
  fi
  private_home_enter || exit 1
  "$@"
  rc=$?
  private_home_leave || [ "$rc" -ne 0 ] || rc=1
  exit "$rc"
fi
