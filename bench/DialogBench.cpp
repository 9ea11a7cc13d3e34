// SPDX-License-Identifier: GPL-2.0-or-later
// What a user waits: from Return in the program's real Open dialog to the first frame in its
// window, driven from outside with XTest as a user types and clicks, three ways: Return on a
// typed path, Return on the file's row in the list, and a double-click on that row. Beside it,
// in the same run: the same file chooser in a small program of its own (to the moment it
// returns), the bare player (an identify run, then a play run that draws a window of its own)
// and mpv opening the file. Given a second program and chooser (an earlier build), runs them
// interleaved with the first, so the two compare side by side.
//   dialog_bench PROGRAM CHOOSER PLAYER FILE RUNS [EARLIER_PROGRAM EARLIER_CHOOSER]
// PROGRAM is the program as built, CHOOSER the small program, PLAYER the player the program is
// installed with, FILE the video; it is opened from a folder of the benchmark's own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BarePlayer.h"
#include "BenchSupport.h"
#include "ChooserDriver.h"
#include "XDriver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::Clock;
using xdriver::Rgb;
using xdriver::XWindow;

constexpr auto kPatience = 20s;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kIdle{0xF0, 0xF0, 0xF0};  // the program's idle colour, clBtnFace
// No desktop session: settings in memory, no accessibility bus.
const std::map<std::string, std::string> kEnvironment{{"GSETTINGS_BACKEND", "memory"},
                                                      {"NO_AT_BRIDGE", "1"}};

// Thrown, so the programs started so far are ended on the way out.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return bench::Milliseconds(to - from);
}

// How the file is chosen once the dialog is up.
enum class TWay { TypedPath, ListRow, DoubleClick };
constexpr TWay kWays[] = {TWay::TypedPath, TWay::ListRow, TWay::DoubleClick};
const char* Describe(TWay way) {
  switch (way) {
    case TWay::TypedPath:
      return "Return on a typed path";
    case TWay::ListRow:
      return "Return on the file's row";
    case TWay::DoubleClick:
      return "double-click on the file's row, from its second click";
  }
  return "";
}

// With the dialog open: everything up to the user's last key or click, which comes from the
// returned action. The file's row is the first in its folder, the one selected there.
std::function<void()> Prepare(xdriver::Driver& x, TWay way, const fs::path& file) {
  if (xdriver::AwaitOpenDialog(x, kPatience) == 0) Fail("no Open dialog");
  const XWindow dialog = x.FindWindowByTitle("Open", 0s);
  if (way == TWay::TypedPath) {
    xdriver::TypeLocation(x, file.string());
    return [&x] { x.Press("Return"); };
  }
  // A typed folder and Return show the folder, with its file's row selected. The first Return
  // may only complete the folder's name, as the chooser does; a second one enters it then.
  xdriver::TypeLocation(x, file.parent_path().string());
  x.Press("Return");
  std::optional<xdriver::Point> row = xdriver::SelectedRow(x, dialog, 2s);
  if (!row) {
    x.Press("Return");
    row = xdriver::SelectedRow(x, dialog, kPatience);
  }
  if (!row) Fail("no selected row in the dialog's list");
  // Time for the list to settle, as a user reads it before choosing.
  std::this_thread::sleep_for(500ms);
  const xdriver::Point at = *row;
  if (way == TWay::ListRow) {
    // The focus stays in the hidden location field: a click on the row takes it to the list,
    // and a pause longer than a double-click's keeps the click from counting as one.
    xdriver::ClickAt(x, at);
    std::this_thread::sleep_for(700ms);
    return [&x] { x.Press("Return"); };
  }
  // The first click of the two, with a hand's pause after it; the wait starts at the second.
  xdriver::ClickAt(x, at);
  std::this_thread::sleep_for(30ms);
  return [&x, at] { x.Click(at.x, at.y); };
}

// A picture of the video: many colours other than black and the window's idle colour. A few
// would not do: a window's background shows in a strip a resize has just uncovered, and the
// dialog's greys can linger where nothing has painted yet.
bool ShowsPicture(xdriver::Driver& x, XWindow window, const Rgb& idle) {
  if (!x.Viewable(window)) return false;
  try {
    const xdriver::Image image = x.Grab(x.ClientGeometry(window));
    std::set<int> colours;
    for (int y = 0; y < image.Height(); y += 2)
      for (int column = 0; column < image.Width(); column += 2) {
        const Rgb c = image.At(column, y);
        if (c != kBlack && c != idle) colours.insert((c.r << 16) | (c.g << 8) | c.b);
        if (colours.size() >= 64) return true;
      }
  } catch (const std::exception&) {
    // The window went or moved off the screen between the two questions.
  }
  return false;
}

// Nearly every pixel black: the program's area painted for the play run, before the picture.
bool MostlyBlack(xdriver::Driver& x, XWindow window) {
  try {
    return x.Viewable(window) && x.Grab(x.ClientGeometry(window)).Share(kBlack) > 0.9;
  } catch (const std::exception&) {
    return false;
  }
}

// The largest window inside the top-level one: the area the player is given to draw into.
XWindow DrawingArea(xdriver::Driver& x, XWindow window) {
  XWindow best = 0;
  long bestArea = 0;
  std::vector<XWindow> pending = x.Children(window);
  while (!pending.empty()) {
    const XWindow w = pending.back();
    pending.pop_back();
    const xdriver::Rect r = x.ClientGeometry(w);
    if (static_cast<long>(r.width) * r.height > bestArea) {
      best = w;
      bestArea = static_cast<long>(r.width) * r.height;
    }
    for (const XWindow child : x.Children(w)) pending.push_back(child);
  }
  return best;
}

// Whether the process of this /proc entry is a play run started by the program: its child,
// given "-wid".
bool IsPlayRunOf(const fs::path& process, pid_t program) {
  std::ifstream stat(process / "stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  char state = 0;
  long parent = 0;
  if (!(fields >> state >> parent) || parent != program) return false;
  std::ifstream cmdline(process / "cmdline", std::ios::binary);
  std::string arg;
  while (std::getline(cmdline, arg, '\0'))
    if (arg == "-wid") return true;
  return false;
}

// The player's play run started by the program, 0 while there is none.
pid_t PlayRunOf(pid_t program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    try {
      if (IsPlayRunOf(entry.path(), program)) return static_cast<pid_t>(std::stol(name));
    } catch (const std::exception&) {
      // The process ended while it was read.
    }
  }
  return 0;
}

// The times from the last key or click: to the dialog's window gone from the screen, and to
// the end.
struct Timing {
  double dialogGone = 0;
  double done = 0;
};

// The program started afresh, Ctrl+O, the file chosen; done is the first picture in its window.
Timing ProgramRun(xdriver::Driver& x, const fs::path& program, TWay way, const fs::path& file) {
  xdriver::Process process = xdriver::Launch(program.string(), {}, kEnvironment,
                                             (program.parent_path() / "output.log").string());
  const XWindow top = x.FindWindowByPid(process.Pid(), kPatience);
  if (top == 0 || !x.Activate(top, kPatience)) Fail("the program's window did not come up");
  const XWindow area = DrawingArea(x, top);
  if (area == 0) Fail("no drawing area in the program's window");
  x.Press("ctrl+o");
  const std::function<void()> choose = Prepare(x, way, file);
  const XWindow dialog = x.FindWindowByTitle("Open", 0s);

  const auto start = Clock::now();
  choose();
  Timing timing;
  pid_t player = 0;
  bool painted = false;
  for (;;) {
    if (Clock::now() - start > kPatience) {
      Fail(std::string("no picture in the program's window after ") + Describe(way));
    }
    if (timing.dialogGone == 0 && !x.Viewable(dialog)) {
      timing.dialogGone = Milliseconds(start, Clock::now());
    }
    // Pixels count only once the play run exists and the program has painted its area black
    // for it: until then the screen there can still show what the dialog left.
    if (player == 0) {
      player = PlayRunOf(process.Pid());
    } else if (!painted) {
      painted = MostlyBlack(x, area);
    } else if (ShowsPicture(x, area, kIdle)) {
      timing.done = Milliseconds(start, Clock::now());
      break;
    }
  }

  // Exit stops the player; a player left behind all the same is ended here.
  x.Press("alt+F4");
  if (!process.Wait(5s)) process.Terminate();
  if (kill(player, 0) == 0) kill(player, SIGKILL);
  return timing;
}

// The small program with the same dialog; done is the dialog's return, by the steady clock the
// program prints (the same clock in every process).
Timing ChooserRun(xdriver::Driver& x, const fs::path& chooser, const fs::path& output, TWay way,
                  const fs::path& file) {
  xdriver::Process process = xdriver::Launch(chooser.string(), {}, kEnvironment, output.string());
  const std::function<void()> choose = Prepare(x, way, file);
  const XWindow dialog = x.FindWindowByTitle("Open", 0s);
  const auto start = Clock::now();
  choose();
  Timing timing;
  while (x.Viewable(dialog)) {
    if (Clock::now() - start > kPatience) Fail("the chooser's dialog stayed");
  }
  timing.dialogGone = Milliseconds(start, Clock::now());
  const std::optional<int> status = process.Wait(kPatience);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    Fail("the chooser chose nothing");
  }
  std::ifstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || line.substr(space + 1) != file.string()) continue;
    const auto returned =
        Clock::time_point(std::chrono::nanoseconds(std::stoll(line.substr(0, space))));
    timing.done = Milliseconds(start, returned);
    return timing;
  }
  Fail("the chooser returned another file than " + file.string());
}

double BareIdentify(const std::string& player, const std::string& file) {
  const auto start = Clock::now();
  bench::Wait(bench::Spawn(bench::BareIdentifyArgs(player, file)));
  return Milliseconds(start, Clock::now());
}

// A program's start to the first picture in a window of its own.
double OwnWindowToPicture(xdriver::Driver& x, const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = bench::Spawn(args);
  XWindow window = 0;
  double ms = -1;
  while (Clock::now() - start < kPatience) {
    if (window == 0) window = x.FindWindowByPid(pid, 0s);
    if (window != 0 && ShowsPicture(x, window, kBlack)) {
      ms = Milliseconds(start, Clock::now());
      break;
    }
  }
  bench::End(pid);
  return ms;
}

// One build's figures for one way of choosing.
struct Build {
  fs::path program, chooser;
  bench::Series done, dialogGone, chooserDone, chooserGone;
};

void Measure(std::vector<std::vector<Build>>& figures, const std::string& player,
             const fs::path& file, int runs) {
  xdriver::Driver x;
  bench::Series identify, play, mpv;
  for (int run = 0; run <= runs; ++run) {
    for (std::size_t w = 0; w < std::size(kWays); ++w) {
      for (auto& build : figures) {
        Build& f = build[w];
        const Timing programRun = ProgramRun(x, f.program, kWays[w], file);
        const Timing chooserRun =
            ChooserRun(x, f.chooser, f.program.parent_path() / "chooser.txt", kWays[w], file);
        // Run 0 warms the caches and is not counted.
        if (run == 0) continue;
        f.done.Add(programRun.done);
        f.dialogGone.Add(programRun.dialogGone);
        f.chooserDone.Add(chooserRun.done);
        f.chooserGone.Add(chooserRun.dialogGone);
      }
    }
    const double identifyMs = BareIdentify(player, file.string());
    const double playMs = OwnWindowToPicture(x, bench::BarePlayArgs(player, file.string()));
    const double mpvMs = OwnWindowToPicture(x, {"mpv", "--no-config", file.string()});
    if (playMs < 0) Fail("the bare player showed no picture");
    if (mpvMs < 0) Fail("mpv showed no picture");
    if (run == 0) continue;
    identify.Add(identifyMs);
    play.Add(playMs);
    mpv.Add(mpvMs);
  }

  std::printf("From the last key or click in the Open dialog to the first frame (%d runs)\n", runs);
  bench::Print("bare identify run", identify);
  bench::Print("bare player, own window, to the first picture", play);
  bench::Print("mpv opening the file, to the first picture", mpv);
  const double bare = identify.Median() + play.Median();
  for (std::size_t w = 0; w < std::size(kWays); ++w) {
    std::printf("%s\n", Describe(kWays[w]));
    for (std::size_t b = 0; b < figures.size(); ++b) {
      const Build& f = figures[b][w];
      const std::string which = b == 0 ? "the program" : "the earlier program";
      bench::Print(which + ": to the first picture", f.done);
      bench::Print("  to the dialog gone from the screen", f.dialogGone);
      bench::Print("  its chooser alone: to its return", f.chooserDone);
      bench::Print("  its chooser alone: to the dialog gone", f.chooserGone);
      bench::PrintRatio(which + " / (identify + bare play)", f.done.Median(), bare,
                        b == 0 ? "<= 1.10" : "none, for comparison");
      bench::PrintRatio(which + " / mpv", f.done.Median(), mpv.Median(),
                        b == 0 ? "< 1" : "none, for comparison");
    }
    if (figures.size() == 2) {
      bench::PrintRatio("the program / the earlier program", figures[0][w].done.Median(),
                        figures[1][w].done.Median(), "none, for comparison");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 8) {
    std::fprintf(stderr,
                 "usage: %s PROGRAM CHOOSER PLAYER FILE RUNS [EARLIER_PROGRAM EARLIER_CHOOSER]\n",
                 argv[0]);
    return 2;
  }
  const std::string player = argv[3];
  const int runs = std::atoi(argv[5]);

  // Program directories as installed, each program with the player beside it, and the file in
  // a folder of its own.
  char pattern[] = "/tmp/vidorra-dialog-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "dialog_bench: no temporary directory\n");
    return 1;
  }
  const fs::path dir = pattern;
  const fs::path file = dir / "media" / fs::path(argv[4]).filename();
  fs::create_directories(file.parent_path());
  fs::copy_file(argv[4], file);
  // A second name in the folder, listed after the file's: the location field then has no single
  // name to complete a typed folder to.
  std::ofstream(file.parent_path() / "zz-other.bik");
  std::vector<std::pair<fs::path, fs::path>> builds{{argv[1], argv[2]}};
  if (argc == 8) builds.emplace_back(argv[6], argv[7]);
  // [build][way]
  std::vector<std::vector<Build>> figures(builds.size(), std::vector<Build>(std::size(kWays)));
  for (std::size_t b = 0; b < builds.size(); ++b) {
    const fs::path home = dir / ("build" + std::to_string(b));
    fs::create_directories(home);
    fs::copy_file(builds[b].first, home / "vidorra");
    fs::create_symlink(player, home / "mplayer");
    for (Build& f : figures[b]) {
      f.program = home / "vidorra";
      f.chooser = builds[b].second;
    }
  }

  try {
    Measure(figures, player, file, runs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dialog_bench: %s\n", e.what());
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  return 0;
}
