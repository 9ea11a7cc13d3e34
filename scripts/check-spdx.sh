#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that every source file of the checkout names its licence in its first line (after a
# shebang): sources, headers, CMake files, scripts and templates. Prints the files that do not
# and exits non-zero when there are any.
#   scripts/check-spdx.sh
set -euo pipefail
cd "$(dirname "$0")/.."

want='SPDX-License-Identifier: GPL-2.0-or-later'
missing=0
while IFS= read -r -d '' file; do
  case "$file" in
    *.c | *.cc | *.cpp | *.h | *.hpp | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh | *.cpp.in | \
      *.h.in | *.sh.in | *.cmake.in | *.rc | *.1) ;;
    *) head -c 2 "$file" | grep -q '^#!' || continue ;;
  esac
  first=$(head -n 1 "$file")
  case "$first" in '#!'*) first=$(sed -n 2p "$file") ;; esac
  if [[ "$first" != *"$want"* ]]; then
    echo "no licence line: $file"
    missing=$((missing + 1))
  fi
done < <(scripts/project-files.sh)
if [ "$missing" -gt 0 ]; then
  echo "$missing source files without '$want'"
  exit 1
fi
echo "every source file names its licence"
