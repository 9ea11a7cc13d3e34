// SPDX-License-Identifier: GPL-2.0-or-later
// The player on Linux: the distribution's mplayer, linked as "mplayer" into the program's
// directory. "-vo gl" scales the picture into the window it is given (x11 does not), and the
// distribution's build refuses "-priority".
#include "PlayerContract.h"

const char16_t* const PlayerExeName = u"mplayer";
const char16_t* const PlayerVideoOutputOption = u" -vo gl";
const char16_t* const PlayerPriorityOption = u"";

// The distribution's player keeps its settings in ~/.mplayer, the user's own, as it always does.
void PreparePlayerEnvironment() {}
