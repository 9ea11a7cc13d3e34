#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Renders vidorra.svg to the PNG sizes the desktop installs and packs them into vidorra.ico for
# the Windows build. Run it after changing the drawing and commit what it writes.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "vidorra-$size.png" vidorra.svg
done
convert vidorra-16.png vidorra-32.png vidorra-48.png vidorra-64.png vidorra-128.png \
  vidorra-256.png -strip vidorra.ico
