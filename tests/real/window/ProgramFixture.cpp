// SPDX-License-Identifier: GPL-2.0-or-later
#include "ProgramFixture.h"

namespace programtest {

// Converts logical sizes to device pixels and finds player processes by reading /proc. Scaled adds
// half the divisor before dividing, so 342 at 96 ppi gives 32892 / 120 = 274. PlayRunsOf knows a
// run by its parent and its -wid argument, and AwaitRun polls it; PlayersFrom goes by the
// command's path, so it also finds players whose parent has died.
int Scaled(int size, int ppi) { return (size * ppi + 60) / 120; }

int ScreenPpi() {
  static const int ppi = [] {
    gdk_init(nullptr, nullptr);
    const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    // GDK answers -1 when no resolution is set; 96 is used then.
    return dpi > 0 ? static_cast<int>(std::lround(dpi)) : 96;
  }();
  return ppi;
}

int DeviceScale() {
  static const int scale = [] {
    gdk_init(nullptr, nullptr);
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_monitor(display, 0);
    return monitor != nullptr ? std::max(gdk_monitor_get_scale_factor(monitor), 1) : 1;
  }();
  return scale;
}
int Device(int logical) { return logical * DeviceScale(); }

bool Shaped(Rect r, double num, double den) {
  const int s = DeviceScale();
  if (r.width % s != 0 || r.height % s != 0) return false;
  r.width /= s;
  r.height /= s;
  // One matching side is enough: 99 x 56 at 16:9 fails by height (99.56 becomes 100) but passes by
  // width (55.69 becomes 56).
  return r.width == static_cast<int>(std::nearbyint(r.height * num / den)) ||
         r.height == static_cast<int>(std::nearbyint(r.width * den / num));
}

// Arguments are split at NUL bytes; a process that has already ended yields an empty list.
std::vector<std::string> CommandLineOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(file, arg, '\0')) args.push_back(arg);
  return args;
}

std::optional<pid_t> ParentOf(pid_t pid) {
  const auto stat = testsupport::ReadProcessStat(pid);
  if (!stat) return std::nullopt;
  return static_cast<pid_t>(stat->Parent);
}

// Signal 0 delivers nothing and only tests that the pid exists, so an ended process not yet reaped
// does not count as gone.
bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<PlayerRun> PlayRunsOf(pid_t program) {
  std::vector<PlayerRun> runs;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (ParentOf(pid) != program) continue;
    const std::vector<std::string> args = CommandLineOf(pid);
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-wid") runs.push_back({pid, std::stoul(args[i + 1]), args.back()});
    }
  }
  return runs;
}

std::vector<pid_t> PlayersFrom(const fs::path& player) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::vector<std::string> args = CommandLineOf(std::stoi(name));
    if (!args.empty() && args.front() == player.string()) found.push_back(std::stoi(name));
  }
  return found;
}

bool NotRunning(pid_t pid) { return !testsupport::ProcessRuns(pid).value_or(false); }

// A previous of 0 excludes no run, as no process listed in /proc has that pid.
std::optional<PlayerRun> AwaitRun(pid_t program, const std::string& media, pid_t previous) {
  std::optional<PlayerRun> run;
  xdriver::WaitFor(
      [&] {
        for (const PlayerRun& r : PlayRunsOf(program))
          if (r.pid != previous && r.media == media) run = r;
        return run.has_value();
      },
      kWait);
  return run;
}

std::string FileUri(const std::string& path) {
  // The result is null for a path that is not absolute, which gives the caller an empty string.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  return text;
}

}  // namespace programtest
