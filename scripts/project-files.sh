#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the project's own files, relative to the checkout and each ended by a NUL byte: git's
# list in a clone, and where there is no git or no repository (an unpacked copy of the tree) the
# tree's files less the build trees and the repository itself.
#   scripts/project-files.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  exec git ls-files -z
fi
# The same folders .gitignore names.
find . \( -path ./.git -o -path ./build -o -path './build-*' -o -path ./out \) -prune -o \
  \( -type f -o -type l \) -printf '%P\0' | sort -z
