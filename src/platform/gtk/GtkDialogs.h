// SPDX-License-Identifier: GPL-2.0-or-later
// Dialogs.cpp's rules for the names of the open dialog, pure so tests reach them without a
// display.
#pragma once

#include <string>

// A glob that matches file names whatever their letters' case: "*.bik" -> "*.[bB][iI][kK]".
// "*.*" matches every name, as it does on Windows.
std::string CaseInsensitiveGlob(const std::string& glob);

// The name with "." + defaultExt appended when it has no extension of its own and does not exist.
std::string WithDefaultExt(const std::string& fileName, const std::string& defaultExt);
