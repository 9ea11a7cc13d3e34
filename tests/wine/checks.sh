# SPDX-License-Identifier: GPL-2.0-or-later
# The Wine test scripts' way of checking, sourced by each: check prints one ok or FAIL line and
# counts the failures; the script ends with [ "$failures" -eq 0 ].
failures=0

# check WHAT COMMAND...: runs the command and reports it as WHAT.
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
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
