// SPDX-License-Identifier: GPL-2.0-or-later
#include "HardeningSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "PlayerContract.h"
#include "StandinProtocol.h"

namespace hardening {
namespace {

std::string Utf8(const fs::path& path) {
  // u8string() yields char8_t text in C++20, which does not convert to std::string, so the bytes
  // are copied one by one.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A contract piece such as " -ao null -vo null" as the arguments it stands for.
void AppendWords(std::vector<std::string>& args, const char16_t* piece) {
  // Splitting at whitespace drops the leading blank: " -ao null -vo null" gives four arguments,
  // none of them empty. A piece whose argument itself holds a space would be split wrongly.
  std::istringstream words(StringToUtf8(piece));
  for (std::string word; words >> word;) args.push_back(word);
}

// Children of ours, running or not yet reaped.
std::vector<testsupport::ProcessStat> ChildProcesses() {
  // A list that cannot be read counts as no children, so Children() and Zombies() are then empty
  // too.
  return testsupport::ChildProcesses().value_or(std::vector<testsupport::ProcessStat>{});
}

}  // namespace

void WritePlayableFixture(const fs::path& file) {
  WriteFixture(file, {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480"});
}

std::vector<std::string> IdentifyArgs(const std::string& mediaPath) {
  std::vector<std::string> args;
  AppendWords(args, PlayerIdentifyOptions);
  args.push_back(mediaPath);
  return args;
}

// Tests compare this list whole with the recorded run, so the order matters as much as the words;
// the window goes in as decimal text and the path comes last.
std::vector<std::string> PlayArgs(std::uintptr_t window, const std::string& mediaPath) {
  std::vector<std::string> args{"-wid", std::to_string(window)};
  AppendWords(args, PlayerVideoOutputOption);
  args.insert(args.end(), {"-colorkey", "0x000000"});
  AppendWords(args, PlayerSyncOptions);
  AppendWords(args, PlayerSlaveOptions);
  AppendWords(args, PlayerPriorityOption);
  args.push_back(mediaPath);
  return args;
}

std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // An error ends the walk without throwing: a missing dir gives an empty list, a later failure
  // the names found so far.
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    names.push_back(Utf8(it->path().lexically_relative(dir)));
  }
  // Directory iteration has no fixed order; sorting lets two listings be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> OpenDescriptors() {
  return testsupport::OpenDescriptors().value_or(
      std::vector<std::string>{"cannot list /proc/self/fd"});
}

std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  for (const testsupport::ProcessStat& child : ChildProcesses()) {
    pids.push_back(static_cast<pid_t>(child.Pid));
  }
  return pids;
}

std::vector<pid_t> Zombies() {
  std::vector<pid_t> pids;
  for (const testsupport::ProcessStat& child : ChildProcesses()) {
    if (child.State == 'Z') pids.push_back(static_cast<pid_t>(child.Pid));
  }
  return pids;
}

long ResidentKiB() { return testsupport::ResidentKiB().value_or(0); }

bool ProcessGone(pid_t pid) {
  const std::optional<testsupport::ProcessStat> stat = testsupport::ReadProcessStat(pid);
  // Our own zombie is not gone yet, as it still has to be reaped; another parent's zombie counts
  // as gone.
  return !stat || (stat->State == 'Z' && stat->Parent != getpid());
}

bool ProcessEnded(pid_t pid) { return !testsupport::ProcessRuns(pid).value_or(false); }

}  // namespace hardening
