#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The program icon: each rendered size is that size, square, with an alpha channel, and the
# Windows icon holds every size.
#   check-icons.sh ICON_DIR SIZE...
set -eu
dir=$1
shift
status=0
for size in "$@"; do
  png="$dir/vidorra-$size.png"
  got=$(identify -format '%m %wx%h %A' "$png")
  # %A: the alpha channel's presence (True or Blend, depending on the version).
  case "$got" in
    "PNG ${size}x${size} True" | "PNG ${size}x${size} Blend") echo "ok   $png: $got" ;;
    *) echo "FAIL $png: $got, not a ${size}x${size} PNG with alpha" >&2; status=1 ;;
  esac
done
sizes=$(identify -format '%wx%h\n' "$dir/vidorra.ico" | sort -n | tr '\n' ' ')
for size in "$@"; do
  case " $sizes" in
    *" ${size}x${size} "*) ;;
    *) echo "FAIL vidorra.ico lacks ${size}x${size} (has: $sizes)" >&2; status=1 ;;
  esac
done
[ $status -ne 0 ] || echo "ok   vidorra.ico: $sizes"
exit $status
