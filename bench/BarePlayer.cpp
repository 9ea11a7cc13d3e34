// SPDX-License-Identifier: GPL-2.0-or-later
#include "BarePlayer.h"

#include "PlayerContract.h"
#include "System.h"

namespace bench {

namespace {
// The words of one of the contract's option texts, each a separate argument.
void AppendWords(std::vector<std::string>& args, const char16_t* options) {
  const std::string text = StringToUtf8(options);
  std::size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    // The last word has no space after it, so end is npos; end - at then still exceeds what is
    // left, substr stops at the end of the text, and the next search from npos ends the loop.
    const std::size_t end = text.find(' ', at);
    args.push_back(text.substr(at, end - at));
    at = end;
  }
}
}  // namespace

std::vector<std::string> BareIdentifyArgs(const std::string& player, const std::string& file) {
  std::vector<std::string> args{player};
  AppendWords(args, PlayerIdentifyOptions);
  args.push_back(file);
  return args;
}

std::vector<std::string> BarePlayArgs(const std::string& player, const std::string& file) {
  std::vector<std::string> args{player};
  for (const char16_t* piece :
       {PlayerVideoOutputOption, PlayerSyncOptions, PlayerSlaveOptions, PlayerPriorityOption}) {
    AppendWords(args, piece);
  }
  // Index 0 is the player, so the pair goes in after the first two option words; the options must
  // give at least two words by now, or the position would lie past the end.
  args.insert(args.begin() + 3, {"-colorkey", "0x000000"});
  args.push_back(file);
  return args;
}

}  // namespace bench
