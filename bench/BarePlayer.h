// SPDX-License-Identifier: GPL-2.0-or-later
// The player run bare, without the program: what a user's wait is compared with.
#pragma once

#include <string>
#include <vector>

namespace bench {

// An identify run that learns the size and plays nothing.
std::vector<std::string> BareIdentifyArgs(const std::string& player, const std::string& file);
// The program's play run with its options, but drawing a window of the player's own.
std::vector<std::string> BarePlayArgs(const std::string& player, const std::string& file);

}  // namespace bench
