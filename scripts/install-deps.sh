#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the build and the tests need. Safe to run again.
#   scripts/install-deps.sh          Linux build, tests and the player
#   scripts/install-deps.sh --wine   also MinGW and Wine for the Windows program
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive

packages=$(grep -v -E '^\s*(#|$)' scripts/debian-packages.txt)
if [ "${1:-}" = "--wine" ]; then
  # wine32 is an i386 package.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  packages="$packages $(grep -v -E '^\s*(#|$)' scripts/debian-packages-windows.txt)"
fi

$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $packages
