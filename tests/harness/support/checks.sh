#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The test scripts' way of checking, sourced by each: one ok or FAIL line a check, the failures
# counted; the script ends with [ "$failures" -eq 0 ].
failures=0

# ok WHAT, fail WHAT: report a result found otherwise.
ok() { echo "ok   $*"; }
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# check WHAT COMMAND...: runs the command and reports it as WHAT.
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# until_true SECONDS COMMAND...: true once the command is, false when the time runs out first.
until_true() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# equal GOT EXPECTED: says what it got when the two differ.
equal() { [ "$1" = "$2" ] || { echo "     got '$1', expected '$2'"; return 1; }; }
