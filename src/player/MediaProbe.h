// SPDX-License-Identifier: GPL-2.0-or-later
// The media probe's pure parts: from the player's raw output to the video size.
#pragma once

#include <string>

#include "../platform/Classes.h"

// The player repeats the media path, and its folder, in its output; a file name may hold line
// breaks and key text of its own. The text without every such echo, so that no line of a name
// can pass for one of the player's.
String WithoutEchoedPath(String text, const String& mediaPath);

// The output as one text: up to its first zero byte, decoded from the ANSI code page, without
// the echoes of mediaPath and of the alias the player was given for it, and without leading and
// trailing characters of code 32 or below.
String IdentifyOutputText(const std::string& raw, const String& mediaPath = {},
                          const String& alias = {});

// The integer rule for a key's value: a signed 32-bit number after optional blanks and one sign,
// decimal or hexadecimal with "$" or "0x". Empty text, any other character (trailing blanks
// included) and a value outside the 32-bit range give 0.
int IdentifyIntValue(const String& text);

// Reads the "ID_VIDEO_WIDTH=" and "ID_VIDEO_HEIGHT=" lines; the key must open the line, case
// matters, and a later line overwrites an earlier one. A size whose key never occurs is left as
// it was.
void ParseIdentifyLines(const TStringList& lines, int& width, int& height);
