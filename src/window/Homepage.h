// SPDX-License-Identifier: GPL-2.0-or-later
// The product's homepage: opened by Help > Homepage and shown in About.
#pragma once

#include "../platform/System.h"

// A build setting (VIDORRA_HOMEPAGE), written into a source file by the build.
extern const char16_t HomepageAddress[];

// The About box's text: the name, what it is and the homepage, one a line.
String AboutText();
