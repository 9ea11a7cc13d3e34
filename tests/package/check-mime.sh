#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The Bink file type, from our MIME entry alone: a database made of it names *.bik files in any
# letter case, whatever they hold, and nothing else.
#   check-mime.sh vidorra-mime.xml
set -eu
xml=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/mime/packages" "$work/files"
cp "$xml" "$work/data/mime/packages/vidorra.xml"
xmllint --noout "$xml"
# Its note that the directory is not searched is expected: the lookups below point at it.
update-mime-database "$work/data/mime" >/dev/null 2>&1

type_of() {
  XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$work/data" \
    gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'
}

status=0
expect() {
  printf 'not a video\n' >"$work/files/$1"
  got=$(type_of "$work/files/$1")
  if [ "$2" = bink ] && [ "$got" != video/vnd.radgamettools.bink ]; then
    echo "FAIL $1: $got, not video/vnd.radgamettools.bink" >&2
    status=1
  elif [ "$2" = other ] && [ "$got" = video/vnd.radgamettools.bink ]; then
    echo "FAIL $1: taken for a Bink video" >&2
    status=1
  else
    echo "ok   $1: $got"
  fi
}

expect intro.bik bink
expect CREDITS.BIK bink
expect Mixed.Bik bink
expect notes.bikx other
expect bik other
expect video.bik.txt other
exit $status
