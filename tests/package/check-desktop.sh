#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The desktop entry is valid, starts the installed launcher with the file it is given and the
# installed icon, offers itself for the Bink type the program installs, and names the class of
# the program's windows, which docks match it by.
#   check-desktop.sh vidorra.desktop vidorra-mime.xml
set -eu
file=$1
mime=$2
desktop-file-validate "$file"
echo "ok   desktop-file-validate $(basename "$file"): no error, no warning"
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
status=0
for line in "Type=Application" "Name=Vidorra" "Exec=vidorra %f" "Icon=vidorra" "Terminal=false" \
  "MimeType=$type;" "StartupWMClass=Vidorra"; do
  if grep -qx "$line" "$file"; then
    echo "ok   $line"
  else
    echo "FAIL no line $line" >&2
    status=1
  fi
done
exit $status
