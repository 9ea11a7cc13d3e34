#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The software centres' record is valid (no network: the addresses are not fetched), and names
# the desktop entry and the Bink type of the program's own files.
#   check-metainfo.sh METAINFO vidorra.desktop vidorra-mime.xml
set -eu
file=$1
desktop=$2
mime=$3
appstreamcli validate --no-net --pedantic "$file"
echo "ok   appstreamcli validate $(basename "$file")"
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
status=0
for element in "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" \
  "<mediatype>$type</mediatype>" "<project_license>GPL-2.0-or-later</project_license>" \
  "<content_rating type=\"oars-1.1\"/>" "<release version=\"@VERSION@\""; do
  element=$(printf '%s' "$element" | sed "s/@VERSION@/${VIDORRA_VERSION:-}/")
  if grep -qF "$element" "$file"; then
    echo "ok   $element"
  else
    echo "FAIL no $element" >&2
    status=1
  fi
done
grep -q '<screenshot type="default">' "$file" && grep -q '<image>' "$file" ||
  { echo "FAIL no screenshot" >&2; status=1; }
exit $status
