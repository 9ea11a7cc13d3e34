// SPDX-License-Identifier: GPL-2.0-or-later
// The program itself on a real X server, driven as a user would: real key presses and pointer
// drags, the real mplayer playing the sample videos, checked by what the window system shows and
// by screenshots (written to VIDORRA_SCREENSHOT_DIR). The fixture every suite here starts from,
// with the program started in a program directory of its own, and what the suites share.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// clang-format off
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>
// clang-format on

#include "ChooserDriver.h"
#include "TestSupport.h"
#include "XDriver.h"

namespace programtest {

using namespace std::chrono_literals;
using xdriver::Rect;
using xdriver::Rgb;
using xdriver::XWindow;

namespace fs = std::filesystem;

constexpr auto kWait = 10s;
constexpr Rgb kIdleColour{0xF0, 0xF0, 0xF0};  // clBtnFace

// 528 x 342 laid out at 120 pixels per inch, scaled as the layer scales: halves away from zero.
int Scaled(int size, int ppi);
int ScreenPpi();
// Device pixels per logical pixel, GDK's window scale (GDK_SCALE): the program counts in logical
// pixels, the X server shows device ones.
int DeviceScale();
int Device(int logical);
// The client area has the shape num:den: at scale 1 one side is the other's share, rounded; at
// a larger scale each side is a whole number of logical pixels that are so.
bool Shaped(Rect r, double num, double den);

std::vector<std::string> CommandLineOf(pid_t pid);
std::optional<pid_t> ParentOf(pid_t pid);
bool Gone(pid_t pid);
// Not running: gone, or ended and waiting to be reaped by whoever is its parent now.
bool NotRunning(pid_t pid);

// A play run of the player: its process and the window it was told to draw into.
struct PlayerRun {
  pid_t pid = 0;
  XWindow window = 0;
  std::string media;
};

std::vector<PlayerRun> PlayRunsOf(pid_t program);
// Every process started from the program directory's player, whoever its parent is now.
std::vector<pid_t> PlayersFrom(const fs::path& player);
// A run of the program's with this media, other than previous; waits for it.
std::optional<PlayerRun> AwaitRun(pid_t program, const std::string& media, pid_t previous);
std::string FileUri(const std::string& path);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vidorra-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::path start = dir / "vidorra";
    player = dir / "mplayer";
    if (const char* launcher = std::getenv("VIDORRA_TEST_LAUNCHER")) {
      // The installed program, started by its launcher PREFIX/bin/vidorra.
      start = launcher;
      player = start.parent_path().parent_path() / "lib/vidorra/mplayer";
    } else {
      // A program directory as installed: the program and the player link beside it.
      fs::copy_file(VIDORRA_TEST_PROGRAM, start);
      fs::create_symlink(VIDORRA_TEST_PLAYER, player);
    }
    Start(start);
  }

  // Starts the program, with these variables beside the test's own.
  void Start(const fs::path& start, const std::map<std::string, std::string>& more = {}) {
    started = start;
    std::map<std::string, std::string> environment{{"GSETTINGS_BACKEND", "memory"},
                                                   {"NO_AT_BRIDGE", "1"},
                                                   {"XDG_DATA_HOME", DesktopOpener().string()},
                                                   {"XDG_CONFIG_HOME", DesktopOpener().string()}};
    environment.insert(more.begin(), more.end());
    for (const auto& [name, value] : MoreEnvironment()) environment[name] = value;
    const auto launched = std::chrono::steady_clock::now();
    program =
        xdriver::Launch(start.string(), Arguments(), environment, (dir / "output.log").string());
    top = X.FindWindowByPid(program.Pid(), kWait);
    ASSERT_NE(top, 0u) << "no window of the program";
    ASSERT_TRUE(xdriver::WaitFor([&] { return X.Viewable(top); }, kWait));
    startToMapped = std::chrono::steady_clock::now() - launched;
    ASSERT_TRUE(X.Activate(top, kWait));
  }

  void TearDown() override {
    if (HasFailure()) {
      Screenshot("failed-" + std::string(Name()));
      std::ifstream log(dir / "output.log");
      std::cerr << "program output:\n" << log.rdbuf() << "\n";
    }
    program.Terminate();
    program.Wait(5s);
    for (const pid_t pid : PlayersFrom(player)) kill(pid, SIGKILL);
    fs::remove_all(dir);
  }

  // What a fixture adds to the program's environment; dir exists when it is asked.
  virtual std::map<std::string, std::string> MoreEnvironment() { return {}; }
  // The program's command line after its name; dir exists when it is asked.
  virtual std::vector<std::string> Arguments() { return {}; }

  // The program's own desktop folders, whose default opener for the homepage's scheme writes
  // down the address it is given, in opened.txt beside it; it takes precedence over the system's.
  fs::path DesktopOpener() {
    const fs::path desktop = dir / "desktop";
    if (fs::exists(desktop)) return desktop;
    fs::create_directories(desktop / "applications");
    const fs::path script = desktop / "record-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << OpenedFile().string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    const std::string homepage = VIDORRA_TEST_HOMEPAGE;
    const std::string type = "x-scheme-handler/" + homepage.substr(0, homepage.find(':'));
    std::ofstream(desktop / "applications" / "vidorra-test-opener.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test opener\nNoDisplay=true\nExec="
        << script.string() << " %u\nMimeType=" << type << ";\n";
    std::ofstream(desktop / "mimeapps.list") << "[Default Applications]\n"
                                             << type << "=vidorra-test-opener.desktop\n";
    return desktop;
  }
  fs::path OpenedFile() const { return dir / "desktop" / "opened.txt"; }
  std::vector<std::string> Opened() const {
    std::ifstream file(OpenedFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  std::set<XWindow> ViewableTopWindows() { return xdriver::ViewableTopWindows(X); }
  void Keys(std::initializer_list<const char*> combos) { xdriver::PressInTurn(X, combos); }

  static const char* Name() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  std::string Screenshot(const std::string& name) {
    fs::create_directories(VIDORRA_SCREENSHOT_DIR);
    const std::string file =
        X.Screenshot(std::string(VIDORRA_SCREENSHOT_DIR) + "/" + name + ".png");
    std::fprintf(stderr, "screenshot: %s\n", file.empty() ? "(not written)" : file.c_str());
    return file;
  }

  // The window system's answers arrive in their own time, and a backend waits up to a second
  // for the answer to a request: the value once it has held still for a second and a half.
  template <class F>
  auto Settled(F read) {
    auto last = read();
    int still = 0;
    for (int i = 0; i < 100 && still < 15; ++i) {
      std::this_thread::sleep_for(100ms);
      auto now = read();
      still = now == last ? still + 1 : 0;
      last = now;
    }
    return last;
  }

  // The descendant of window with exactly this size, 0 if there is none.
  XWindow DescendantSized(XWindow window, int width, int height) {
    Display* display = static_cast<Display*>(X.NativeDisplay());
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    std::vector<Window> list(children, children + count);
    if (children != nullptr) XFree(children);
    for (const Window child : list) {
      const Rect r = X.ClientGeometry(child);
      if (r.width == width && r.height == height) return child;
      if (const XWindow found = DescendantSized(child, width, height)) return found;
    }
    return 0;
  }

  // The area the player draws into, at the idle window's designed size; 0 if none appears.
  XWindow IdleDrawing() {
    const int width = Device(Scaled(528, ScreenPpi())), height = Device(Scaled(342, ScreenPpi()));
    XWindow drawing = 0;
    xdriver::WaitFor([&] { return (drawing = DescendantSized(top, width, height)) != 0; }, kWait);
    return drawing;
  }

  // Many colours and hardly any of the idle colour: a video frame, not the empty window.
  static bool ShowsVideo(const xdriver::Image& image) {
    std::set<int> colours;
    for (int y = 0; y < image.Height(); y += 4)
      for (int x = 0; x < image.Width(); x += 4) {
        const Rgb c = image.At(x, y);
        colours.insert((c.r << 16) | (c.g << 8) | c.b);
      }
    return colours.size() >= 64 && image.Share(kIdleColour) < 0.01;
  }
  bool WaitForVideo(XWindow window) {
    return xdriver::WaitFor([&] { return ShowsVideo(X.Grab(X.ClientGeometry(window))); }, kWait);
  }

  // Ctrl+O, the path typed into the dialog, Enter; the new play run.
  std::optional<PlayerRun> Open(const std::string& path, pid_t previous) {
    X.Press("ctrl+o");
    const XWindow dialog = X.FindWindowByTitle("Open", kWait);
    if (dialog == 0 || !X.Activate(dialog, kWait)) return std::nullopt;
    // The first "/" opens the location field; the rest goes into it once it is there.
    X.Type("/");
    std::this_thread::sleep_for(700ms);
    X.Type(path.substr(1));
    std::this_thread::sleep_for(300ms);
    X.Type("\n");
    std::optional<PlayerRun> run;
    xdriver::WaitFor(
        [&] {
          for (const PlayerRun& r : PlayRunsOf(program.Pid()))
            if (r.pid != previous && r.media == path) run = r;
          return run.has_value();
        },
        kWait);
    return run;
  }

  bool FullScreen(XWindow drawing) {
    const Rect screen = X.ScreenSize();
    return X.OuterGeometry(top) == Rect{0, 0, screen.width, screen.height} && !X.Decorated(top) &&
           X.HasWmState(top, "_NET_WM_STATE_ABOVE") &&
           X.ClientGeometry(drawing) == Rect{0, 0, screen.width, screen.height};
  }

  bool Ended(std::chrono::seconds limit) {
    const std::optional<int> status = program.Wait(limit);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  }

  xdriver::Driver X;
  fs::path dir;
  fs::path started;
  // The player link of the program directory, as the program names it when it starts it.
  fs::path player;
  xdriver::Process program;
  XWindow top = 0;
  // From the program's start until its window was on the screen.
  std::chrono::steady_clock::duration startToMapped{};
  // As the dialog gives them back: without ".." or links.
  const std::string credits = Media("credits.bik");
  const std::string cove = Media("tvrncove.bik");
  static std::string Media(const char* name) {
    return fs::canonical(fs::path(VIDORRA_TEST_MEDIA_DIR) / name).string();
  }
};

}  // namespace programtest
