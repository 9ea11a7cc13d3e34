#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows manifest asks for version 6 of the common controls and the invoker's rights, with
# no elevation and no access beyond the user's.
#   check-manifest.sh vidorra.exe.manifest
set -eu
file=$1
xmllint --noout "$file"
status=0
value() { xmllint --xpath "string($1)" "$file"; }
expect() {
  got=$(value "$1")
  if [ "$got" = "$2" ]; then
    echo "ok   $1 = $got"
  else
    echo "FAIL $1 = '$got', not '$2'" >&2
    status=1
  fi
}
controls='//*[local-name()="dependentAssembly"]/*[local-name()="assemblyIdentity"]'
level='//*[local-name()="requestedExecutionLevel"]'
expect "$controls/@name" Microsoft.Windows.Common-Controls
expect "$controls/@version" 6.0.0.0
expect "$controls/@publicKeyToken" 6595b64144ccf1df
expect "count($level)" 1
expect "$level/@level" asInvoker
expect "$level/@uiAccess" false
exit $status
