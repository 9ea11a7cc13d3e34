#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows resource script compiles with MinGW's windres and carries the icon, the manifest
# and the version record. Skipped (77) where no windres is installed; in CI (CI=true) that fails.
#   check-rc.sh RESOURCES_DIR MAJOR MINOR PATCH
set -eu
dir=$1
version="$2.$3.$4"
windres=$(command -v i686-w64-mingw32-windres || true)
if [ -z "$windres" ]; then
  [ "${CI:-}" = true ] && { echo "no i686-w64-mingw32-windres: the install script installs it"; exit 1; }
  echo "no i686-w64-mingw32-windres: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$windres" -I"$dir" -DVIDORRA_VERSION_MAJOR="$2" -DVIDORRA_VERSION_MINOR="$3" \
  -DVIDORRA_VERSION_PATCH="$4" -O res "$dir/vidorra.rc" -o "$work/vidorra.res"
# The compiled resources, listed back as a script.
"$windres" -J res -O rc "$work/vidorra.res" -o "$work/listed.rc"
status=0
check() {
  if grep -q -- "$1" "$work/listed.rc"; then echo "ok   $2"; else echo "FAIL no $2" >&2; status=1; fi
}
check "^1 14 /\* RT_GROUP_ICON" "program icon (group 1)"
check "^6 3 /\* RT_ICON" "six icon images"
check "^1 24 /\* RT_MANIFEST" "process manifest (1)"
check "^1 VERSIONINFO" "version record"
if grep -q "asInvoker" "$work/listed.rc" || strings "$work/vidorra.res" | grep -q asInvoker; then
  echo "ok   manifest inside"
else
  echo "FAIL the manifest's text is missing" >&2
  status=1
fi
if grep -q "\"$version\"" "$work/listed.rc"; then
  echo "ok   version $version"
else
  echo "FAIL version $version missing" >&2
  status=1
fi
exit $status
