// SPDX-License-Identifier: GPL-2.0-or-later
// What a user waits: from Return in the program's real Open dialog to the first frame in its
// window, driven from outside with XTest key presses as a user types. Beside it, in the same
// run: the same file chooser in a small program of its own (Return to the moment it returns),
// and the bare player (an identify run, then a play run that draws a window of its own).
//   dialog_bench PROGRAM CHOOSER PLAYER FILE RUNS
// PROGRAM is the program as built, CHOOSER the small program, PLAYER the player the program is
// installed with; FILE an absolute path without links, as the dialog gives it back.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BarePlayer.h"
#include "BenchSupport.h"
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

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "dialog_bench: %s\n", what.c_str());
  std::exit(1);
}

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return bench::Milliseconds(to - from);
}

// A pixel that is neither black nor the window's idle colour: the first picture of a video.
bool ShowsPicture(xdriver::Driver& x, XWindow window, const Rgb& idle) {
  if (!x.Viewable(window)) return false;
  try {
    const xdriver::Image image = x.Grab(x.ClientGeometry(window));
    for (int y = 0; y < image.Height(); y += 2)
      for (int column = 0; column < image.Width(); column += 2) {
        const Rgb c = image.At(column, y);
        if (c != kBlack && c != idle) return true;
      }
  } catch (const std::exception&) {
    // The window went or moved off the screen between the two questions.
  }
  return false;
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

// The player's play run started by the program (the child given "-wid"), 0 while there is none.
pid_t PlayRunOf(pid_t program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (!(fields >> state >> parent) || parent != program) continue;
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(cmdline, arg, '\0')) {
      if (arg == "-wid") return static_cast<pid_t>(std::stol(name));
    }
  }
  return 0;
}

// With the dialog open: the path typed as a user types it; Return is left to the caller.
// Returns the dialog's window.
XWindow TypeIntoDialog(xdriver::Driver& x, const std::string& path) {
  const XWindow dialog = x.FindWindowByTitle("Open", kPatience);
  if (dialog == 0 || !x.Activate(dialog, kPatience)) Fail("no Open dialog");
  // The first "/" opens the location field; the rest goes into it once it is there, and the
  // completion it offers has settled before Return.
  x.Type("/");
  std::this_thread::sleep_for(700ms);
  x.Type(path.substr(1));
  std::this_thread::sleep_for(300ms);
  x.Sync();
  return dialog;
}

// The times from Return: to the dialog's window gone from the screen, and to the end.
struct Timing {
  double dialogGone = 0;
  double done = 0;
};

// The program started afresh, Ctrl+O, the path, Return; done is the first picture in its window.
Timing ProgramRun(xdriver::Driver& x, const fs::path& program, const std::string& file) {
  xdriver::Process process = xdriver::Launch(program.string(), {}, kEnvironment,
                                             (program.parent_path() / "output.log").string());
  const XWindow top = x.FindWindowByPid(process.Pid(), kPatience);
  if (top == 0 || !x.Activate(top, kPatience)) Fail("the program's window did not come up");
  const XWindow area = DrawingArea(x, top);
  if (area == 0) Fail("no drawing area in the program's window");
  x.Press("ctrl+o");
  const XWindow dialog = TypeIntoDialog(x, file);

  const auto start = Clock::now();
  x.Press("Return");
  Timing timing;
  pid_t player = 0;
  for (;;) {
    if (Clock::now() - start > kPatience) Fail("no picture in the program's window");
    if (timing.dialogGone == 0 && !x.Viewable(dialog)) {
      timing.dialogGone = Milliseconds(start, Clock::now());
    }
    // Pixels count only once the play run exists: until the program has painted its area
    // again, the screen there can still show what the dialog left.
    if (player == 0) {
      player = PlayRunOf(process.Pid());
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
Timing ChooserRun(xdriver::Driver& x, const fs::path& chooser, const fs::path& output,
                  const std::string& file) {
  xdriver::Process process = xdriver::Launch(chooser.string(), {}, kEnvironment, output.string());
  const XWindow dialog = TypeIntoDialog(x, file);
  const auto start = Clock::now();
  x.Press("Return");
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
    if (space == std::string::npos || line.substr(space + 1) != file) continue;
    const auto returned =
        Clock::time_point(std::chrono::nanoseconds(std::stoll(line.substr(0, space))));
    timing.done = Milliseconds(start, returned);
    return timing;
  }
  Fail("the chooser returned another file than " + file);
}

double BareIdentify(const std::string& player, const std::string& file) {
  const auto start = Clock::now();
  bench::Wait(bench::Spawn(bench::BareIdentifyArgs(player, file)));
  return Milliseconds(start, Clock::now());
}

double BarePlay(xdriver::Driver& x, const std::string& player, const std::string& file) {
  const auto start = Clock::now();
  const pid_t pid = bench::Spawn(bench::BarePlayArgs(player, file));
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
  if (ms < 0) Fail("the bare player showed no picture");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PROGRAM CHOOSER PLAYER FILE RUNS\n", argv[0]);
    return 2;
  }
  const std::string player = argv[3];
  const std::string file = argv[4];
  const int runs = std::atoi(argv[5]);

  // A program directory as installed: the program with the player beside it.
  char pattern[] = "/tmp/vidorra-dialog-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fail("no temporary directory");
  const fs::path dir = pattern;
  fs::copy_file(argv[1], dir / "vidorra");
  fs::create_symlink(player, dir / "mplayer");

  xdriver::Driver x;
  bench::Series program, programDialog, chooser, chooserDialog, identify, play;
  for (int run = 0; run <= runs; ++run) {
    const Timing programRun = ProgramRun(x, dir / "vidorra", file);
    const Timing chooserRun = ChooserRun(x, argv[2], dir / "chooser.txt", file);
    const double identifyMs = BareIdentify(player, file);
    const double playMs = BarePlay(x, player, file);
    // Run 0 warms the caches and is not counted.
    if (run == 0) continue;
    program.Add(programRun.done);
    programDialog.Add(programRun.dialogGone);
    chooser.Add(chooserRun.done);
    chooserDialog.Add(chooserRun.dialogGone);
    identify.Add(identifyMs);
    play.Add(playMs);
  }
  fs::remove_all(dir);

  std::printf("Return in the Open dialog to the first frame (%d runs)\n", runs);
  bench::Print("the program: Return to the first picture", program);
  bench::Print("  Return to the dialog gone from the screen", programDialog);
  bench::Print("the same file chooser alone: Return to return", chooser);
  bench::Print("  Return to the dialog gone from the screen", chooserDialog);
  bench::Print("bare identify run", identify);
  bench::Print("bare player, own window, to the first picture", play);
  const double parts = chooser.Median() + identify.Median() + play.Median();
  bench::PrintRatio("program / (chooser + identify + bare play)", program.Median(), parts,
                    "none, for comparison");
  bench::PrintRatio("the dialog's share: chooser / program", chooser.Median(), program.Median(),
                    "none, for comparison");
  return 0;
}
