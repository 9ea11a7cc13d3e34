#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The desktop entry is valid and starts the installed launcher with the installed icon.
#   check-desktop.sh vidorra.desktop
set -eu
file=$1
desktop-file-validate "$file"
status=0
for line in "Type=Application" "Name=Vidorra" "Exec=vidorra" "Icon=vidorra" "Terminal=false"; do
  if grep -qx "$line" "$file"; then
    echo "ok   $line"
  else
    echo "FAIL no line $line" >&2
    status=1
  fi
done
exit $status
