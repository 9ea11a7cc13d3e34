// SPDX-License-Identifier: GPL-2.0-or-later
// Pure translations between GTK's terms and the layer's, kept apart so tests reach them
// without a display.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"

// The Win32 virtual-key code of a GDK key value (the unshifted one of the key pressed);
// 0 when the key has none.
std::uint16_t VirtualKeyFromKeyval(unsigned keyval);
// The held modifiers of a GDK modifier state.
TShiftState ShiftFromModifiers(unsigned state);

// A glob that matches file names whatever their letters' case: "*.bik" -> "*.[bB][iI][kK]".
// "*.*" matches every name, as it does on Windows.
std::string CaseInsensitiveGlob(const std::string& glob);

// The name with "." + defaultExt appended when it has no extension of its own and does not exist.
std::string WithDefaultExt(const std::string& fileName, const std::string& defaultExt);
