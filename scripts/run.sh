#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what the program needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux -DVIDORRA_TESTS=OFF
cmake --build --preset linux -j"$(nproc)" --target vidorra
exec build/linux/src/window/vidorra
