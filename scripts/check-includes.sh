#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks the include rules of src/ and prints the folder graph they give:
#   - a quoted include names its file relative to the including file, so there is one way to
#     read where it comes from;
#   - the platform layer includes nothing of the program (src/window, src/player);
#   - the player's folder includes nothing of the window's;
#   - the program includes only the layer's public headers (src/platform/*.h), never its shared
#     internals (common/) or a backend's folder.
#   scripts/check-includes.sh [--graph]
set -euo pipefail
cd "$(dirname "$0")/.."

# The part of the tree a file belongs to: window, player, platform (the public headers),
# platform/common, platform/gtk, ...
part() {
  case "$1" in
    src/platform/*/*) local rest=${1#src/platform/}; echo "platform/${rest%%/*}" ;;
    src/platform/*) echo platform ;;
    src/*/*) local rest=${1#src/}; echo "${rest%%/*}" ;;
    *) echo "${1%/*}" ;;
  esac
}

faults=0
fault() {
  echo "$1"
  faults=$((faults + 1))
}
arrows=$(mktemp)
trap 'rm -f "$arrows"' EXIT

while IFS= read -r file; do
  from=$(part "$file")
  dir=$(dirname "$file")
  while IFS= read -r name; do
    target=$(realpath -m --relative-to=. "$dir/$name")
    if [ ! -f "$target" ] && [ ! -f "$target.in" ]; then
      # A header generated into the build tree has no file here; it is the including part's own.
      case "$name" in */*) fault "$file: \"$name\" is not relative to the file" ;; esac
      [ -f "src/platform/$name" ] || continue
      fault "$file: \"$name\" is found only through the include path"
      target=src/platform/$name
    fi
    to=$(part "$target")
    [ "$from" = "$to" ] && continue
    echo "$from -> $to" >>"$arrows"
    case "$from:$to" in
      platform*:window | platform*:player) fault "$file: the layer includes the program ($target)" ;;
      player:window) fault "$file: the player's folder includes the window's ($target)" ;;
      window:platform/* | player:platform/*) fault "$file: the program reaches inside the layer ($target)" ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cpp.in' -o -name '*.h.in' \) | sort)

if [ "${1:-}" = --graph ]; then
  sort "$arrows" | uniq -c | awk '{printf "%-18s -> %-18s (%d)\n", $2, $4, $1}'
fi
if [ "$faults" -gt 0 ]; then
  echo "$faults include faults"
  exit 1
fi
echo "the includes keep the layout's rules"
