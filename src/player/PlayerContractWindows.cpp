// SPDX-License-Identifier: GPL-2.0-or-later
// The player on Windows: "mplayer.exe" installed beside the program.
#include "PlayerContract.h"

const char16_t* const PlayerExeName = u"mplayer.exe";
const char16_t* const PlayerVideoOutputOption = u" -vo direct3d";
const char16_t* const PlayerPriorityOption = u" -priority abovenormal";
