// SPDX-License-Identifier: GPL-2.0-or-later
#include "BarePlayer.h"

#include "PlayerContract.h"
#include "System.h"

namespace bench {

std::vector<std::string> BareIdentifyArgs(const std::string& player, const std::string& file) {
  return {player, "-ao", "null", "-vo", "null", "-frames", "0", "-identify", file};
}

std::vector<std::string> BarePlayArgs(const std::string& player, const std::string& file) {
  std::vector<std::string> args{player};
  for (const char16_t* piece :
       {PlayerVideoOutputOption, PlayerSyncOptions, PlayerSlaveOptions, PlayerPriorityOption}) {
    const std::string text = StringToUtf8(piece);
    std::size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t end = text.find(' ', at);
      args.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  args.insert(args.begin() + 3, {"-colorkey", "0x000000"});
  args.push_back(file);
  return args;
}

}  // namespace bench
