// SPDX-License-Identifier: GPL-2.0-or-later
// The colour key the play run is given.
#pragma once

#include "../platform/System.h"

// Bits 0-7, 8-15 and 16-23 of the colour, each as two uppercase hexadecimal digits: red, green,
// blue.
String ColorToKey(TColor color);
