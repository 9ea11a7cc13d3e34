#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the built vidorra.exe is, read from the file itself: a 32-bit GUI program whose resources
# hold the icon, the version record and the manifest (common controls 6, asInvoker), and which
# needs no DLL beyond those of Windows itself (everything else is linked in).
#   exe-test.sh PATH/vidorra.exe
set -uo pipefail
exe=${1:?usage: exe-test.sh PATH/vidorra.exe}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
source "$(dirname "${BASH_SOURCE[0]}")/../../harness/support/checks.sh"

headers=$("$objdump" -p "$exe") || { echo "FAIL $objdump cannot read $exe"; exit 1; }
check "a 32-bit x86 PE file" grep -q 'file format pei-i386' <<<"$headers"
check "for the GUI subsystem" grep -q -E '^Subsystem[[:space:]]+0+2[[:space:]]+\(Windows GUI\)' <<<"$headers"

# The resource types in the top table: 3 icon, 0xe icon group, 0x10 version, 0x18 manifest.
types=$(sed -n '/The .rsrc Resource Directory section/,$p' <<<"$headers" |
  sed -n -E 's/^0[0-9a-f]{2}   Entry: ID: 0x0*([0-9a-f]+),.*/\1/p' | sort | tr '\n' ' ')
check "resources: icon, icon group, version and manifest ($types)" \
  test "$types" = "10 18 3 e "
# The manifest is stored as its text.
manifest=$(grep -a -o -E 'Common-Controls" version="[0-9.]+"|requestedExecutionLevel level="[a-zA-Z]+"' \
  "$exe")
check "the manifest asks for common controls 6" grep -q 'Common-Controls" version="6.0.0.0"' \
  <<<"$manifest"
check "the manifest runs as the invoker" grep -q 'level="asInvoker"' <<<"$manifest"

dlls=$(sed -n -E 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
extra=$(grep -v -x -E 'kernel32\.dll|user32\.dll|gdi32\.dll|comdlg32\.dll|shell32\.dll|comctl32\.dll|msvcrt\.dll|advapi32\.dll' \
  <<<"$dlls")
check "no DLL beyond the system's (imports: $(echo $dlls))" test -z "$extra"

[ "$failures" -eq 0 ]
