// SPDX-License-Identifier: GPL-2.0-or-later
// What each operating system's folder (posix/, windows/) gives the layer, whichever backend draws
// the windows. Internal to the layer.
#pragma once

#include <vector>

#include "../System.h"

namespace native {
// The running program's own file, as a full path.
String ExeName();
// Set by the operating system's entry point (and by tests) before the program runs.
void SetProgramArguments(std::vector<String> arguments);
}  // namespace native
