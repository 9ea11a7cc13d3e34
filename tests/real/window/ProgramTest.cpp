// SPDX-License-Identifier: GPL-2.0-or-later
// The program itself on a real X server with openbox, driven as a user would: real key presses
// and pointer drags, the real mplayer playing the sample videos, checked by what the window
// system shows and by screenshots (written to VIDORRA_SCREENSHOT_DIR).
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
#include "SoundCheck.h"
#include "TestSupport.h"
#include "XDriver.h"
#include "XdndSource.h"

using namespace std::chrono_literals;
using xdriver::Rect;
using xdriver::Rgb;
using xdriver::XWindow;

namespace {

namespace fs = std::filesystem;

constexpr auto kWait = 10s;
constexpr Rgb kIdleColour{0xF0, 0xF0, 0xF0};  // clBtnFace

// 528 x 342 laid out at 120 pixels per inch, scaled as the layer scales: halves away from zero.
int Scaled(int size, int ppi) { return (size * ppi + 60) / 120; }

int ScreenPpi() {
  static const int ppi = [] {
    gdk_init(nullptr, nullptr);
    const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    return dpi > 0 ? static_cast<int>(std::lround(dpi)) : 96;
  }();
  return ppi;
}

// Device pixels per logical pixel, GDK's window scale (GDK_SCALE): the program counts in logical
// pixels, the X server shows device ones.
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

// The client area has the shape num:den: at scale 1 one side is the other's share, rounded; at
// a larger scale each side is a whole number of logical pixels that are so.
bool Shaped(Rect r, double num, double den) {
  const int s = DeviceScale();
  if (r.width % s != 0 || r.height % s != 0) return false;
  r.width /= s;
  r.height /= s;
  return r.width == static_cast<int>(std::nearbyint(r.height * num / den)) ||
         r.height == static_cast<int>(std::nearbyint(r.width * den / num));
}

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

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// A play run of the player: its process and the window it was told to draw into.
struct PlayerRun {
  pid_t pid = 0;
  XWindow window = 0;
  std::string media;
};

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

// Every process started from the program directory's player, whoever its parent is now.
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

TEST_F(ProgramTest, StartsCentredAtItsDesignedSize) {
  EXPECT_EQ(X.Title(top), "Vidorra");
  const int width = Device(Scaled(528, ScreenPpi())), height = Device(Scaled(342, ScreenPpi()));
  // The area the player would draw into, below the menu bar.
  XWindow drawing = 0;
  ASSERT_TRUE(
      xdriver::WaitFor([&] { return (drawing = DescendantSized(top, width, height)); }, kWait))
      << "no client area of " << width << " x " << height << " at " << ScreenPpi() << " ppi"
      << ", scale " << DeviceScale();
  EXPECT_EQ(X.ClientGeometry(top).width, width);
  const Rect screen = X.ScreenSize();
  const Rect outer = Settled([&] { return X.OuterGeometry(top); });
  EXPECT_NEAR(outer.x, (screen.width - outer.width) / 2, 1) << xdriver::ToString(outer);
  EXPECT_NEAR(outer.y, (screen.height - outer.height) / 2, 1) << xdriver::ToString(outer);
  EXPECT_TRUE(X.Decorated(top));
  EXPECT_FALSE(ShowsVideo(X.Grab(X.ClientGeometry(drawing))));
  EXPECT_GT(X.Grab(X.ClientGeometry(drawing)).Share(kIdleColour), 0.9);
  Screenshot("program-1-idle");

  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

TEST_F(ProgramTest, PlaysResizesGoesFullScreenAndEndsWithThePlayer) {
  const XWindow drawing = IdleDrawing();
  ASSERT_NE(drawing, 0u) << "no client area at the designed size";

  // Open: the video plays in the same window at its own size, centred.
  const std::optional<PlayerRun> first = Open(credits, 0);
  ASSERT_TRUE(first.has_value()) << "credits.bik did not start playing";
  EXPECT_EQ(first->window, drawing) << "the player draws into another window";
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra - " + credits; }, kWait));
  ASSERT_TRUE(xdriver::WaitFor(
      [&] {
        const Rect r = X.ClientGeometry(drawing);
        return r.width == Device(800) && r.height == Device(600);
      },
      kWait))
      << xdriver::ToString(X.ClientGeometry(drawing));
  const Rect screen = X.ScreenSize();
  const Rect playing = Settled([&] { return X.OuterGeometry(top); });
  EXPECT_NEAR(playing.x, (screen.width - playing.width) / 2, 1) << xdriver::ToString(playing);
  EXPECT_NEAR(playing.y, (screen.height - playing.height) / 2, 1) << xdriver::ToString(playing);
  EXPECT_TRUE(WaitForVideo(drawing)) << "no video in the client area";
  Screenshot("program-2-playing");

  // F11: the window covers the screen, frameless and above the others; the same player goes on.
  X.Press("F11");
  EXPECT_TRUE(xdriver::WaitFor([&] { return FullScreen(drawing); }, kWait))
      << xdriver::ToString(X.OuterGeometry(top));
  EXPECT_FALSE(Gone(first->pid));
  EXPECT_EQ(PlayRunsOf(program.Pid()).size(), 1u);
  EXPECT_TRUE(WaitForVideo(drawing)) << "no video in full screen";
  Screenshot("program-3-fullscreen");

  // Escape: the bounds from before come back exactly.
  X.Press("Escape");
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.OuterGeometry(top) == playing; }, kWait))
      << xdriver::ToString(X.OuterGeometry(top)) << " after " << xdriver::ToString(playing);
  // The window manager tells its states in its own time.
  EXPECT_TRUE(xdriver::WaitFor(
      [&] { return X.Decorated(top) && !X.HasWmState(top, "_NET_WM_STATE_ABOVE"); }, kWait));
  EXPECT_EQ(X.OuterGeometry(top), playing);

  // A drag on the frame: the client area keeps the video's 4:3.
  X.DragBottomRightCorner(top, -200, -40);
  auto fourToThree = [](const Rect& r) { return Shaped(r, 4, 3); };
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        const Rect r = X.ClientGeometry(drawing);
        return r.width != Device(800) && fourToThree(r);
      },
      kWait));
  const Rect resized = Settled([&] { return X.ClientGeometry(drawing); });
  EXPECT_TRUE(fourToThree(resized)) << xdriver::ToString(resized);
  EXPECT_LT(resized.width, Device(800));
  Screenshot("program-4-resized");
  const Rect beforeFullScreen = Settled([&] { return X.OuterGeometry(top); });

  // Open in full screen: the next file plays in full screen, in the same window.
  X.Press("F11");
  ASSERT_TRUE(xdriver::WaitFor([&] { return FullScreen(drawing); }, kWait));
  const std::optional<PlayerRun> next = Open(cove, first->pid);
  ASSERT_TRUE(next.has_value()) << "tvrncove.bik did not start playing";
  EXPECT_EQ(next->window, drawing);
  EXPECT_TRUE(xdriver::WaitFor([&] { return Gone(first->pid); }, kWait)) << "first player left";
  EXPECT_TRUE(FullScreen(drawing));
  EXPECT_TRUE(WaitForVideo(drawing)) << "no video of the next file in full screen";
  Screenshot("program-5-fullscreen-next");

  // Escape: the saved bounds come back, and with the menu back the aspect rule fits the client
  // area to the new video (256 x 120) by widening it; it settles instead of fighting the window
  // manager.
  X.Press("Escape");
  ASSERT_TRUE(xdriver::WaitFor([&] { return X.Decorated(top); }, kWait));
  const Rect client = Settled([&] { return X.ClientGeometry(drawing); });
  const Rect outer = X.OuterGeometry(top);
  EXPECT_EQ(outer.y, beforeFullScreen.y);
  EXPECT_EQ(outer.height, beforeFullScreen.height);
  EXPECT_EQ(client.height, resized.height);
  EXPECT_TRUE(client.width % DeviceScale() == 0 &&
              client.width / DeviceScale() ==
                  static_cast<int>(std::nearbyint(client.height / DeviceScale() * 256.0 / 120.0)))
      << xdriver::ToString(client);
  Screenshot("program-6-windowed-next");

  // Alt+F4: the program ends, and no player is left.
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
  EXPECT_TRUE(Gone(next->pid));
  EXPECT_TRUE(PlayersFrom(player).empty());
}

TEST_F(ProgramTest, CloseButtonWhilePlayingEndsThePlayerToo) {
  const std::optional<PlayerRun> run = Open(credits, 0);
  ASSERT_TRUE(run.has_value());
  X.RequestClose(top);
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
  EXPECT_TRUE(Gone(run->pid));
  EXPECT_TRUE(PlayersFrom(player).empty());
}

// A file system of Latin-1 names, as GLib is told with G_FILENAME_ENCODING in a UTF-8 locale:
// the name typed into the dialog in UTF-8 names the file's Latin-1 bytes, and the file plays.
TEST_F(ProgramTest, ALatin1NameOnALatin1FileSystemPlays) {
  program.Terminate();
  program.Wait(5s);
  const fs::path file = dir / std::string("caf\xE9 cr\xE8me.bik");
  fs::copy_file(credits, file);
  Start(started, {{"G_FILENAME_ENCODING", "ISO-8859-1"}, {"LC_ALL", "C.UTF-8"}});
  X.Press("ctrl+o");
  const XWindow dialog = X.FindWindowByTitle("Open", kWait);
  ASSERT_NE(dialog, 0u) << "no Open dialog";
  ASSERT_TRUE(X.Activate(dialog, kWait));
  X.Type("/");
  std::this_thread::sleep_for(700ms);
  // Letters beyond ASCII, as a keyboard types them: through xdotool, which maps them to keys.
  const std::string typed = dir.string().substr(1) + "/caf\xC3\xA9 cr\xC3\xA8me.bik";
  ASSERT_EQ(std::system(("xdotool type --delay 40 '" + typed + "'").c_str()), 0);
  std::this_thread::sleep_for(300ms);
  X.Type("\n");
  std::optional<PlayerRun> run;
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        for (const PlayerRun& r : PlayRunsOf(program.Pid()))
          if (r.media == file.string()) run = r;
        return run.has_value();
      },
      kWait))
      << "no player for the file; the title is " << X.Title(top);
  EXPECT_TRUE(xdriver::WaitFor(
      [&] { return X.Title(top) == "Vidorra - " + dir.string() + "/caf\xC3\xA9 cr\xC3\xA8me.bik"; },
      kWait))
      << X.Title(top);
}

TEST_F(ProgramTest, MenuBarFromTheKeyboardWhileWindowedAndNotInFullScreen) {
  // File > Close while a file plays: F10 opens File, Down chooses Open..., Down Close.
  const std::optional<PlayerRun> run = Open(credits, 0);
  ASSERT_TRUE(run.has_value()) << "credits.bik did not start playing";
  ASSERT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra - " + credits; }, kWait));
  const XWindow drawing = run->window;
  EXPECT_TRUE(WaitForVideo(drawing));
  Keys({"F10", "Down", "Down", "Return"});
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra"; }, kWait))
      << "Close did not run: " << X.Title(top);
  EXPECT_TRUE(xdriver::WaitFor([&] { return Gone(run->pid); }, kWait)) << "the player is left";
  EXPECT_TRUE(PlayRunsOf(program.Pid()).empty());
  EXPECT_TRUE(xdriver::WaitFor(
      [&] { return X.Grab(X.ClientGeometry(drawing)).Share(kIdleColour) > 0.9; }, kWait))
      << "the client area is not idle again";
  Screenshot("program-menu-1-closed");

  // Help > Homepage: Right goes on to Help; Return there chooses its first item, as on Windows,
  // and the next Return runs it.
  Keys({"F10", "Right", "Return"});
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Opened().empty()) << "Return on Help ran an item";
  Keys({"Return"});
  EXPECT_TRUE(xdriver::WaitFor([&] { return !Opened().empty(); }, kWait))
      << "no address reached the desktop's opener";
  EXPECT_EQ(Opened(), std::vector<std::string>{VIDORRA_TEST_HOMEPAGE});

  // The same key shows a menu while windowed, so the check in full screen can see one.
  auto showsMenu = [&](const char* when) {
    const std::set<XWindow> before = ViewableTopWindows();
    X.Press("F10");
    EXPECT_TRUE(xdriver::WaitFor([&] { return ViewableTopWindows() != before; }, kWait))
        << "F10 showed no menu " << when;
    Keys({"Escape", "Escape"});
    EXPECT_TRUE(xdriver::WaitFor([&] { return ViewableTopWindows() == before; }, kWait))
        << "Escape left a menu open " << when;
  };
  showsMenu("while windowed");

  // In full screen the menu is detached: F10 shows nothing, and the keys after it still reach
  // the program (a menu would have taken Down and Return to run Open...).
  X.Press("F11");
  ASSERT_TRUE(xdriver::WaitFor([&] { return FullScreen(drawing); }, kWait));
  const std::set<XWindow> fullScreen = Settled([&] { return ViewableTopWindows(); });
  Keys({"F10", "Down", "Return"});
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(ViewableTopWindows(), fullScreen) << "a window came up in full screen";
  EXPECT_EQ(X.FindWindowByTitle("Open", 0s), 0u) << "the Open dialog came up";
  EXPECT_TRUE(FullScreen(drawing));
  EXPECT_EQ(X.Title(top), "Vidorra");
  Screenshot("program-menu-2-fullscreen");
  X.Press("Escape");
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Decorated(top) && !FullScreen(drawing); }, kWait));
  EXPECT_EQ(Opened().size(), 1u) << "the homepage was opened once";
  showsMenu("with the menu attached again");

  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
}

// A keyboard layout of the session, and the symbol the O key gives under it.
struct Layout {
  const char* layouts;  // as setxkbmap takes them
  int group;            // the one the keyboard is in
  const char* oKey;
};
void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.layouts << " in group " << layout.group << ", the O key " << layout.oKey;
}

// The layout is the session's, so this suite has a session of its own.
class ProgramLayoutTest : public ProgramTest, public ::testing::WithParamInterface<Layout> {
 protected:
  // Whatever runs the suite, the session gets its layout and group back.
  void TearDown() override {
    ProgramTest::TearDown();
    if (FSaved.empty()) return;
    EXPECT_EQ(std::system(("setxkbmap " + FSaved).c_str()), 0) << "setxkbmap " << FSaved;
    Display* display = static_cast<Display*>(X.NativeDisplay());
    XkbLockGroup(display, XkbUseCoreKbd, FSavedGroup);
    XSync(display, False);
  }

  // The layout, then the group locked, as the desktop's layout switch locks it; true once the
  // server has the O key giving oKey.
  bool Choose(const Layout& layout) {
    if (!Save()) return false;
    const std::string command = std::string("setxkbmap -layout ") + layout.layouts;
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << command << " failed";
      return false;
    }
    Display* display = static_cast<Display*>(X.NativeDisplay());
    XkbLockGroup(display, XkbUseCoreKbd, layout.group);
    XSync(display, False);
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const KeySym oKey = XStringToKeysym(layout.oKey);
    const KeyCode code = XKeysymToKeycode(display, oKey);
    EXPECT_EQ(state.group, layout.group);
    EXPECT_EQ(XkbKeycodeToKeysym(display, code, layout.group, 0), oKey)
        << "the key does not give " << layout.oKey;
    return state.group == layout.group && code != 0;
  }

  // Ctrl with the O key brings up the Open dialog, which Escape closes again.
  void CtrlOOpens(const std::string& when) {
    ASSERT_TRUE(X.Activate(top, kWait));
    X.Press(std::string("ctrl+") + GetParam().oKey);
    const XWindow dialog = X.FindWindowByTitle("Open", kWait);
    ASSERT_NE(dialog, 0u) << "Ctrl with the O key opened nothing " << when;
    Screenshot(std::string("layout-") + Name(GetParam()) + "-" + when);
    ASSERT_TRUE(X.Activate(dialog, kWait));
    X.Press("Escape");
    EXPECT_TRUE(xdriver::WaitFor([&] { return X.FindWindowByTitle("Open", 0s) == 0; }, kWait))
        << "the dialog stayed " << when;
  }

  // The session's layouts, variants and options as setxkbmap takes them, and its group.
  bool Save() {
    FILE* query = popen("setxkbmap -query", "r");
    if (query == nullptr) return false;
    std::string layouts, variants, options;
    char line[512];
    while (std::fgets(line, sizeof line, query) != nullptr) {
      std::istringstream in(line);
      std::string name, value;
      in >> name >> value;
      if (name == "layout:") layouts = value;
      if (name == "variant:") variants = value;
      if (name == "options:") options = value;
    }
    const bool ran = pclose(query) == 0;
    EXPECT_TRUE(ran && !layouts.empty()) << "setxkbmap -query told no layout";
    if (!ran || layouts.empty()) return false;
    FSaved = "-layout '" + layouts + "' -variant '" + variants + "' -option ''";
    if (!options.empty()) FSaved += " -option '" + options + "'";
    XkbStateRec state{};
    XkbGetState(static_cast<Display*>(X.NativeDisplay()), XkbUseCoreKbd, &state);
    FSavedGroup = state.group;
    return true;
  }

  std::string FSaved;
  int FSavedGroup = 0;

  static std::string Name(const Layout& layout) {
    std::string name = std::string(layout.layouts) + "-group" + std::to_string(layout.group);
    for (char& c : name)
      if (c == ',') c = '-';
    return name;
  }
};

TEST_P(ProgramLayoutTest, CtrlWithTheOKeyOpensWindowedAndInFullScreen) {
  const XWindow drawing = IdleDrawing();
  ASSERT_NE(drawing, 0u) << "no client area at the designed size";
  ASSERT_TRUE(Choose(GetParam()));

  CtrlOOpens("windowed");
  X.Press("F11");
  ASSERT_TRUE(xdriver::WaitFor([&] { return FullScreen(drawing); }, kWait))
      << xdriver::ToString(X.OuterGeometry(top));
  CtrlOOpens("fullscreen");
  EXPECT_TRUE(FullScreen(drawing)) << "the dialog ended full screen";
  ASSERT_TRUE(X.Activate(top, kWait));
  X.Press("Escape");
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Decorated(top) && !FullScreen(drawing); }, kWait));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
}

// Every way the program can end takes its player with it within 2 s: Close stops it, Exit and
// the signals a session sends end the program cleanly, and when the program dies at once
// (SIGKILL, or its X connection cut) the kernel's parent-death signal ends the player.
enum class Ending { Close, Exit, Term, Int, Hup, Kill, XLost, TermInDialog };
struct EndingCase {
  const char* name;
  Ending how;
  bool programEnds;
  bool cleanExit;  // exit status 0, the forms destroyed
};
void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }

class ProgramEndingTest : public ProgramTest, public ::testing::WithParamInterface<EndingCase> {};

// Not running: gone, or ended and waiting to be reaped by whoever is its parent now.
bool NotRunning(pid_t pid) { return !testsupport::ProcessRuns(pid).value_or(false); }

TEST_P(ProgramEndingTest, LeavesNoPlayerRunning) {
  const EndingCase& ending = GetParam();
  const std::optional<PlayerRun> run = Open(credits, 0);
  ASSERT_TRUE(run.has_value()) << "credits.bik did not start playing";
  ASSERT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra - " + credits; }, kWait));
  if (ending.how == Ending::TermInDialog) {
    // The video plays on while the Open dialog waits for an answer.
    X.Press("ctrl+o");
    ASSERT_NE(X.FindWindowByTitle("Open", kWait), 0u) << "Ctrl+O opened no dialog";
  }
  const auto start = std::chrono::steady_clock::now();
  switch (ending.how) {
    case Ending::Close:
      Keys({"F10", "Down", "Down", "Return"});
      break;
    case Ending::Exit:
      X.Press("alt+F4");
      break;
    case Ending::Term:
      kill(program.Pid(), SIGTERM);
      break;
    case Ending::TermInDialog:
      kill(program.Pid(), SIGTERM);
      break;
    case Ending::Int:
      kill(program.Pid(), SIGINT);
      break;
    case Ending::Hup:
      kill(program.Pid(), SIGHUP);
      break;
    case Ending::Kill:
      kill(program.Pid(), SIGKILL);
      break;
    case Ending::XLost: {
      Display* display = static_cast<Display*>(X.NativeDisplay());
      XKillClient(display, top);
      XSync(display, False);
      break;
    }
  }
  const bool gone = xdriver::WaitFor([&] { return NotRunning(run->pid); }, 2s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(gone) << "the player still runs 2 s after " << ending.name;
  std::printf("ending %s: the player gone after %lld ms\n", ending.name,
              static_cast<long long>(took.count()));
  if (ending.programEnds) {
    const std::optional<int> status = program.Wait(kWait);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    if (ending.cleanExit) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
  } else {
    EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra"; }, kWait));
    EXPECT_TRUE(program.Running());
  }
  EXPECT_TRUE(xdriver::WaitFor([&] { return PlayersFrom(player).empty(); }, 2s))
      << "a player from the program's folder still runs";
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndingTest,
                         ::testing::Values(EndingCase{"Close", Ending::Close, false, false},
                                           EndingCase{"Exit", Ending::Exit, true, true},
                                           EndingCase{"SIGTERM", Ending::Term, true, true},
                                           EndingCase{"SIGINT", Ending::Int, true, true},
                                           EndingCase{"SIGHUP", Ending::Hup, true, true},
                                           EndingCase{"SIGKILL", Ending::Kill, true, false},
                                           EndingCase{"XLost", Ending::XLost, true, false},
                                           EndingCase{"SIGTERMInTheOpenDialog",
                                                      Ending::TermInDialog, true, true}),
                         [](const ::testing::TestParamInfo<EndingCase>& ending) {
                           return std::string(ending.param.name);
                         });

// A player that ends by itself is reaped at once, not left a zombie until the next Open or
// Close; the program stays as it was, and Close still works.
TEST_F(ProgramTest, APlayerThatEndsByItselfIsReapedAtOnce) {
  const std::optional<PlayerRun> run = Open(cove, 0);
  ASSERT_TRUE(run.has_value()) << "tvrncove.bik did not start playing";
  ASSERT_TRUE(xdriver::WaitFor([&] { return NotRunning(run->pid); }, 30s))
      << "the 4.3 s video did not end";
  const auto ended = std::chrono::steady_clock::now();
  const bool reaped =
      xdriver::WaitFor([&] { return !testsupport::ReadProcessStat(run->pid).has_value(); }, 2s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - ended);
  EXPECT_TRUE(reaped) << "the ended player is still a zombie 2 s later";
  std::printf("a player that ended by itself: reaped within %lld ms\n",
              static_cast<long long>(took.count()));
  std::this_thread::sleep_for(2s);
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = testsupport::ReadProcessStat(std::stol(name));
    if (stat && stat->Parent == program.Pid()) {
      EXPECT_NE(stat->State, 'Z') << "a <defunct> child of the program: " << stat->Pid;
    }
  }
  EXPECT_EQ(X.Title(top), "Vidorra - " + cove);
  Keys({"F10", "Down", "Down", "Return"});
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra"; }, kWait));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
}

// Alone, the layout has no Latin group: the key's place on a US keyboard counts. Beside a Latin
// layout, the key's letter there does.
INSTANTIATE_TEST_SUITE_P(Layouts, ProgramLayoutTest,
                         ::testing::Values(Layout{"ru", 0, "Cyrillic_shcha"},
                                           Layout{"us,ru", 1, "Cyrillic_shcha"},
                                           Layout{"gr", 0, "Greek_omicron"},
                                           Layout{"us,gr", 1, "Greek_omicron"}),
                         [](const ::testing::TestParamInfo<Layout>& param) {
                           std::string name;
                           for (const char* c = param.param.layouts; *c != '\0'; ++c)
                             name += *c == ',' ? '_' : *c;
                           return name;
                         });

// The program plays the tone sample's sound as a user opens it, into a sink of the program's
// own: a HOME whose ~/.asoundrc makes ALSA's default a file (the plug converts the player's
// samples to 16-bit PCM, which the file's header then names), and no sound server to reach. Never
// the machine's sound device.
class ProgramSoundTest : public ProgramTest {
 protected:
  std::map<std::string, std::string> MoreEnvironment() override {
    const fs::path home = dir / "home";
    fs::create_directories(home);
    std::ofstream(home / ".asoundrc")
        << "pcm.!default {\n  type plug\n  slave {\n    pcm \"recording\"\n    format S16_LE\n  "
           "}\n}\n"
        << "pcm.recording {\n  type file\n  slave.pcm \"null\"\n  file \"" << Recording().string()
        << "\"\n  format \"wav\"\n}\n";
    std::ofstream(home / "pulse-client.conf") << "autospawn = no\n";
    return {{"HOME", home.string()},
            {"PULSE_SERVER", "unix:" + (dir / "no-sound-server").string()},
            {"PULSE_CLIENTCONFIG", (home / "pulse-client.conf").string()},
            {"JACK_NO_START_SERVER", "1"}};
  }
  fs::path Recording() const { return dir / "recording.wav"; }
};

TEST_F(ProgramSoundTest, PlaysTheToneSampleWithItsSound) {
  const std::string tone = Media("credits-tone.bik");
  const std::optional<PlayerRun> run = Open(tone, 0);
  ASSERT_TRUE(run.has_value()) << "credits-tone.bik did not start playing";
  ASSERT_TRUE(xdriver::WaitFor([&] { return NotRunning(run->pid); }, 40s))
      << "the 9.1 s video did not end";
  std::string error;
  const soundcheck::Recording recording = soundcheck::ReadWav(Recording().string(), error);
  ASSERT_TRUE(error.empty()) << error;
  const soundcheck::Figures f = soundcheck::Measure(recording);
  std::printf("recorded %zu frames at %d Hz: %s\n", recording.Samples.size(), recording.Rate,
              soundcheck::Describe(f).c_str());
  ASSERT_TRUE(f.Sounding) << "the recording is silent";
  EXPECT_NEAR(f.Level, -13.7, 3.0);
  EXPECT_NEAR(f.Pitch, 689.0, 5.0);
  EXPECT_GE(f.LowMarkerAt, 0) << "no start marker";
  EXPECT_GT(f.HighMarkerAt, f.LowMarkerAt) << "no end marker after the start marker";
  EXPECT_NEAR(f.Length, 9.1, 0.3);
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
}

// ---- On each desktop people run (tests/harness/x11/desktop.sh): placement, full screen, keys ----

// The desktop's panel, drawn by the test session's own (xharness_panel) across the top.
constexpr Rgb kPanelColour{0xFF, 0x00, 0xFF};
constexpr Rgb kOtherColour{0x00, 0xC0, 0x00};

class DesktopTest : public ProgramTest {
 protected:
  static std::string Desktop() {
    const char* name = std::getenv("VIDORRA_TEST_DESKTOP");
    return name != nullptr ? name : "openbox";
  }
  // The panel's height, 0 for none.
  static int Panel() {
    const char* height = std::getenv("VIDORRA_TEST_PANEL");
    return height != nullptr ? std::atoi(height) : 0;
  }

  // The work area the window manager announces for the first workspace.
  Rect WorkArea() {
    Display* display = static_cast<Display*>(X.NativeDisplay());
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Rect area = X.ScreenSize();
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
      const long* v = reinterpret_cast<const long*>(data);
      area = Rect{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                  static_cast<int>(v[3])};
    }
    if (data != nullptr) XFree(data);
    return area;
  }

  static bool Inside(const Rect& r, const Rect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
  }
  // Centred on area within 2 px each way.
  static bool CentredOn(const Rect& r, const Rect& area) {
    return std::abs(2 * (r.x - area.x) + r.width - area.width) <= 4 &&
           std::abs(2 * (r.y - area.y) + r.height - area.height) <= 4;
  }

  // A video of that size made here; any codec in a file named ".bik" plays.
  std::string MakeVideo(int width, int height, int seconds = 20) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const fs::path file = dir / (size + ".bik");
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + size +
        ":rate=5:duration=" + std::to_string(seconds) + " -c:v mpeg4 -q:v 20 -f avi '" +
        file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file.string();
  }

  // Opens path and waits until the client area has the size the program gives it.
  std::optional<PlayerRun> Play(const std::string& path, pid_t previous, int clientWidth,
                                int clientHeight) {
    std::optional<PlayerRun> run = Open(path, previous);
    if (!run) return run;
    EXPECT_TRUE(xdriver::WaitFor(
        [&] {
          const Rect r = X.ClientGeometry(run->window);
          return r.width == clientWidth && r.height == clientHeight;
        },
        kWait))
        << path << ": client " << xdriver::ToString(X.ClientGeometry(run->window));
    return run;
  }

  // credits.bik playing windowed: its client area, and the window's bounds once settled.
  void PlayCredits(XWindow& drawing, Rect& bounds) {
    const std::optional<PlayerRun> run = Play(credits, 0, 800, 600);
    ASSERT_TRUE(run.has_value()) << "credits.bik did not start playing";
    drawing = run->window;
    EXPECT_TRUE(VideoShown(drawing));
    bounds = Settled([&] { return X.OuterGeometry(top); });
  }

  // Full screen as a user sees it: the window and its client area over the whole screen, so no
  // frame shows, in the window manager's full-screen state, nothing of the panel left. (Not by
  // the frame extents: mutter leaves a full-screen window's as they were. Nor by the keep-above
  // state, which xfwm4 clears in full screen: the stacking is checked against another window.)
  bool CoversTheScreen(XWindow drawing) {
    const Rect screen = X.ScreenSize();
    return X.ClientGeometry(top) == screen && X.ClientGeometry(drawing) == screen &&
           X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN") &&
           (Panel() == 0 || X.Grab(Rect{0, 0, screen.width, Panel()}).Share(kPanelColour) == 0.0);
  }
  // What CoversTheScreen looks at, for a failure's message.
  std::string DescribeFullScreen(XWindow drawing) {
    const Rect screen = X.ScreenSize();
    std::string text = "window " + xdriver::ToString(X.ClientGeometry(top)) + ", client " +
                       xdriver::ToString(X.ClientGeometry(drawing)) + ", state";
    for (const std::string& state : X.WmState(top)) text += " " + state;
    if (Panel() > 0)
      text += ", panel colour in its band: " +
              std::to_string(X.Grab(Rect{0, 0, screen.width, Panel()}).Share(kPanelColour));
    return text;
  }
  // Windowed again at exactly the bounds before.
  bool Restored(const Rect& before) {
    return X.OuterGeometry(top) == before && X.Decorated(top) &&
           !X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN") &&
           !X.HasWmState(top, "_NET_WM_STATE_ABOVE");
  }

  // What a window shows: read from the screen, or from the window itself where the root
  // cannot be read (Xwayland).
  xdriver::Image Picture(XWindow window) {
    return X.RootReadable() ? X.Grab(X.ClientGeometry(window)) : X.GrabWindow(window);
  }
  bool VideoShown(XWindow drawing) {
    return xdriver::WaitFor([&] { return ShowsVideo(Picture(drawing)); }, kWait);
  }
  std::string Shot(const std::string& what) {
    if (X.RootReadable()) return Screenshot(Desktop() + "-" + what);
    fs::create_directories(VIDORRA_SCREENSHOT_DIR);
    const std::string file = Picture(top).Save(std::string(VIDORRA_SCREENSHOT_DIR) + "/" +
                                               Desktop() + "-" + what + "-window.png");
    std::fprintf(stderr, "screenshot of the window: %s\n", file.c_str());
    return file;
  }
  // Waits until the whole screen (on Xwayland: the full-screen window) shows the video, and
  // keeps that very picture as the screenshot: the player clears its window when it is resized
  // and draws the next frame in its own time.
  bool ScreenShowsVideo(const std::string& what) {
    std::optional<xdriver::Image> shown;
    xdriver::WaitFor(
        [&] {
          xdriver::Image image = X.RootReadable() ? X.Grab(X.ScreenSize()) : X.GrabWindow(top);
          // Hardly any of the player's black: the picture is scaled to the whole screen, no
          // longer at its old size in a corner.
          if (!ShowsVideo(image) || image.Share(Rgb{0, 0, 0}) > 0.05) return false;
          shown = std::move(image);
          return true;
        },
        kWait);
    if (!shown) return false;
    fs::create_directories(VIDORRA_SCREENSHOT_DIR);
    std::fprintf(
        stderr, "screenshot: %s\n",
        shown->Save(std::string(VIDORRA_SCREENSHOT_DIR) + "/" + Desktop() + "-" + what + ".png")
            .c_str());
    return true;
  }
  // Whether the window manager stacks a above b.
  bool StackedAbove(XWindow a, XWindow b) {
    const std::vector<XWindow> order = X.Stacking();
    const auto ia = std::find(order.begin(), order.end(), a);
    const auto ib = std::find(order.begin(), order.end(), b);
    return ia != order.end() && ib != order.end() && ia > ib;
  }

  // The window manager maximises or restores the window, as its frame's button does.
  void Maximize(bool on) {
    X.ChangeState(top, on, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  bool Maximized() {
    return X.HasWmState(top, "_NET_WM_STATE_MAXIMIZED_VERT") &&
           X.HasWmState(top, "_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  // Maximised as a user sees it: framed, the whole window over the work area and no further.
  bool FillsTheWorkArea() {
    const Rect outer = X.OuterGeometry(top), area = WorkArea();
    return Maximized() && X.Decorated(top) && !X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN") &&
           Inside(outer, area) && outer.width >= area.width - 4 && outer.height >= area.height - 4;
  }
  std::string DescribeMaximized() {
    std::string text = "window " + xdriver::ToString(X.OuterGeometry(top)) + " in the work area " +
                       xdriver::ToString(WorkArea()) + ", state";
    for (const std::string& state : X.WmState(top)) text += " " + state;
    return text;
  }
  // A double-click in the middle of the title bar.
  void DoubleClickTitle() {
    const Rect outer = X.OuterGeometry(top);
    const std::optional<xdriver::FrameExtents> frame = X.Frame(top);
    const int x = outer.x + outer.width / 2, y = outer.y + (frame ? frame->top : 20) / 2;
    X.Click(x, y);
    std::this_thread::sleep_for(100ms);
    X.Click(x, y);
  }
  // Restored: exactly the bounds before, with credits.bik's client size, and nothing moves on.
  void ExpectRestored(XWindow drawing, const Rect& before) {
    EXPECT_TRUE(xdriver::WaitFor([&] { return Restored(before) && !Maximized(); }, kWait))
        << DescribeMaximized() << ", before " << xdriver::ToString(before);
    EXPECT_EQ(Settled([&] { return X.OuterGeometry(top); }), before);
    EXPECT_EQ(X.ClientGeometry(drawing).width, 800);
    EXPECT_EQ(X.ClientGeometry(drawing).height, 600);
    EXPECT_TRUE(Inside(X.OuterGeometry(top), X.ScreenSize()));
  }

  // Another program's window, which the window manager activates, and which closes again.
  class OtherWindow {
   public:
    explicit OtherWindow(xdriver::Driver& x) : FX(x) {
      Display* display = static_cast<Display*>(x.NativeDisplay());
      FWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 150, 150, 500, 350, 0, 0,
                                    0x00C000);
      XStoreName(display, FWindow, "vidorra-test-other");
      XMapWindow(display, FWindow);
      XSync(display, False);
    }
    ~OtherWindow() { Close(); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    XWindow Window() const { return FWindow; }
    void Close() {
      if (FWindow == 0) return;
      Display* display = static_cast<Display*>(FX.NativeDisplay());
      XDestroyWindow(display, FWindow);
      XSync(display, False);
      FWindow = 0;
    }

   private:
    xdriver::Driver& FX;
    XWindow FWindow = 0;
  };
};

TEST_F(DesktopTest, TheFirstWindowAndFittedOnesAreCentredInsideTheWorkArea) {
  std::printf("start to mapped on %s: %lld ms\n", Desktop().c_str(),
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(startToMapped).count()));
  RecordProperty(
      "start_to_mapped_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(startToMapped).count()));
  const Rect screen = X.ScreenSize();
  const Rect area = WorkArea();
  if (Panel() > 0) {
    ASSERT_EQ(area, (Rect{0, Panel(), screen.width, screen.height - Panel()}))
        << "the panel's strip is not reserved";
  }

  // The first window: centred on the desktop, whole in the work area.
  const Rect first = Settled([&] { return X.OuterGeometry(top); });
  EXPECT_TRUE(CentredOn(first, screen)) << xdriver::ToString(first);
  EXPECT_TRUE(Inside(first, area)) << xdriver::ToString(first) << " in " << xdriver::ToString(area);
  Shot("1-first");

  // A video wider than the work area: fitted to it and centred on it.
  const std::string wide = MakeVideo(1280, 720);
  const std::optional<PlayerRun> fitted = Open(wide, 0);
  ASSERT_TRUE(fitted.has_value()) << "the wide video did not start playing";
  const auto sixteenToNine = [](const Rect& r) {
    return r.width > 640 && std::abs(r.width * 9 - r.height * 16) <= 16;
  };
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return sixteenToNine(X.ClientGeometry(fitted->window)); }, kWait))
      << xdriver::ToString(X.ClientGeometry(fitted->window));
  const Rect large = Settled([&] { return X.OuterGeometry(top); });
  EXPECT_TRUE(sixteenToNine(X.ClientGeometry(fitted->window)));
  EXPECT_TRUE(CentredOn(large, area))
      << xdriver::ToString(large) << " on " << xdriver::ToString(area);
  EXPECT_TRUE(Inside(large, area)) << xdriver::ToString(large) << " in " << xdriver::ToString(area);
  Shot("2-fitted");

  // A smaller one after it: its own size, centred on the desktop, not left where the larger
  // one's corner was.
  const std::optional<PlayerRun> next = Play(credits, fitted->pid, 800, 600);
  ASSERT_TRUE(next.has_value()) << "credits.bik did not start playing";
  const Rect smaller = Settled([&] { return X.OuterGeometry(top); });
  EXPECT_TRUE(CentredOn(smaller, screen)) << xdriver::ToString(smaller);
  EXPECT_TRUE(Inside(smaller, area))
      << xdriver::ToString(smaller) << " in " << xdriver::ToString(area);
  Shot("3-after-fitted");

  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

TEST_F(DesktopTest, FullScreenCoversTheScreenAndF11OrEscapeBringBackTheBounds) {
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayCredits(drawing, before));

  for (const char* leave : {"F11", "Escape"}) {
    SCOPED_TRACE(leave);
    X.Press("F11");
    EXPECT_TRUE(xdriver::WaitFor([&] { return CoversTheScreen(drawing); }, kWait))
        << DescribeFullScreen(drawing);
    EXPECT_TRUE(ScreenShowsVideo(std::string("fullscreen-then-") + leave))
        << "no video over the whole screen";
    X.Press(leave);
    EXPECT_TRUE(xdriver::WaitFor([&] { return Restored(before); }, kWait))
        << xdriver::ToString(X.OuterGeometry(top)) << " after " << xdriver::ToString(before);
    // And it stays there: nothing fights the window manager.
    EXPECT_EQ(Settled([&] { return X.OuterGeometry(top); }), before);
    EXPECT_EQ(X.ClientGeometry(drawing).width, 800);
  }
  Shot("windowed-again");
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

TEST_F(DesktopTest, FullScreenStaysAboveAnotherWindowAndKeysWorkAfterItClosed) {
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayCredits(drawing, before));

  // Windowed: another window takes the focus and closes; F11 still reaches the program.
  {
    OtherWindow other(X);
    ASSERT_TRUE(X.Activate(other.Window(), kWait)) << "the other window got no focus";
  }
  // The window manager gives the window back its turn, as a user would wait for.
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.ActiveWindow() == top; }, kWait))
      << "not active again after the other window closed";
  std::this_thread::sleep_for(300ms);
  X.Press("F11");
  EXPECT_TRUE(xdriver::WaitFor([&] { return CoversTheScreen(drawing); }, kWait))
      << "F11 after another window closed: " << DescribeFullScreen(drawing);

  // In full screen a newly activated window stays below it.
  {
    OtherWindow other(X);
    ASSERT_TRUE(X.Activate(other.Window(), kWait)) << "the other window got no focus";
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(StackedAbove(top, other.Window())) << "stacked below the other window";
    if (X.RootReadable()) {
      EXPECT_EQ(X.Grab(X.ScreenSize()).Share(kOtherColour), 0.0)
          << "the other window shows over the full screen";
    }
    EXPECT_TRUE(CoversTheScreen(drawing)) << DescribeFullScreen(drawing);
    Shot("fullscreen-over-another");
  }
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.ActiveWindow() == top; }, kWait))
      << "not active again after the other window closed";
  std::this_thread::sleep_for(300ms);
  // It closed: Escape reaches the program again.
  X.Press("Escape");
  EXPECT_TRUE(xdriver::WaitFor([&] { return Restored(before); }, kWait))
      << "Escape after another window closed: " << xdriver::ToString(X.OuterGeometry(top))
      << " after " << xdriver::ToString(before);

  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// Maximised by the window manager, the window keeps the size it is given (the player
// letterboxes), whole on the screen; restored, it has exactly its bounds and shape from before.
TEST_F(DesktopTest, MaximiseAndRestoreGiveBackTheBoundsAndTheShape) {
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayCredits(drawing, before));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Maximize(true);
    EXPECT_TRUE(xdriver::WaitFor([&] { return FillsTheWorkArea(); }, kWait)) << DescribeMaximized();
    Settled([&] { return X.OuterGeometry(top); });
    EXPECT_TRUE(FillsTheWorkArea()) << "not left at the maximised size: " << DescribeMaximized();
    EXPECT_TRUE(VideoShown(drawing));
    if (round == 0) Shot("maximised");
    Maximize(false);
    ExpectRestored(drawing, before);
  }
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

TEST_F(DesktopTest, TitleDoubleClickedTwiceMaximisesAndRestores) {
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayCredits(drawing, before));
  DoubleClickTitle();
  EXPECT_TRUE(xdriver::WaitFor([&] { return FillsTheWorkArea(); }, kWait)) << DescribeMaximized();
  Settled([&] { return X.OuterGeometry(top); });
  DoubleClickTitle();
  ExpectRestored(drawing, before);
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// Full screen from a maximised window covers the screen; leaving it gives the maximised window
// back, and restoring that the bounds from before it was maximised.
TEST_F(DesktopTest, MaximisedThenFullScreenAndBackIsMaximisedAndThenRestoresAsBefore) {
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayCredits(drawing, before));
  Maximize(true);
  ASSERT_TRUE(xdriver::WaitFor([&] { return FillsTheWorkArea(); }, kWait)) << DescribeMaximized();
  const Rect maximised = Settled([&] { return X.OuterGeometry(top); });

  X.Press("F11");
  EXPECT_TRUE(xdriver::WaitFor([&] { return CoversTheScreen(drawing); }, kWait))
      << DescribeFullScreen(drawing);
  EXPECT_TRUE(ScreenShowsVideo("maximised-then-fullscreen")) << "no video over the whole screen";
  X.Press("F11");
  EXPECT_TRUE(xdriver::WaitFor([&] { return FillsTheWorkArea(); }, kWait)) << DescribeMaximized();
  EXPECT_EQ(Settled([&] { return X.OuterGeometry(top); }), maximised);
  EXPECT_TRUE(FillsTheWorkArea()) << DescribeMaximized();

  Maximize(false);
  ExpectRestored(drawing, before);
  // The aspect rule is back: the window keeps the video's shape.
  EXPECT_TRUE(Shaped(X.ClientGeometry(drawing), 4, 3));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// F11 as fast as keys go: the window ends where the last press asks, at exactly its bounds from
// before when windowed, however the window manager's answers fell between the presses.
TEST_F(DesktopTest, FastF11PressesEndWhereTheLastOneAsks) {
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayCredits(drawing, before));
  for (const int presses : {50, 51}) {
    SCOPED_TRACE(presses);
    for (int i = 0; i < presses; ++i) {
      X.Press("F11");
      std::this_thread::sleep_for(6ms);
    }
    if (presses % 2 == 0) {
      ExpectRestored(drawing, before);
      continue;
    }
    EXPECT_TRUE(xdriver::WaitFor([&] { return CoversTheScreen(drawing); }, kWait))
        << DescribeFullScreen(drawing) << ", active window " << X.ActiveWindow() << " of " << top;
    Settled([&] { return X.OuterGeometry(top); });
    EXPECT_TRUE(CoversTheScreen(drawing)) << DescribeFullScreen(drawing);
    X.Press("Escape");
    ExpectRestored(drawing, before);
  }
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// ---- On two monitors, and with the panel at the bottom or left (desktop.sh's layouts) ----

class MonitorTest : public DesktopTest {
 protected:
  // The monitors the session set, the primary first.
  static std::vector<Rect> Monitors() { return xdriver::SessionMonitors(); }
  static std::string Layout() {
    const char* layout = std::getenv("VIDORRA_TEST_LAYOUT");
    const char* edge = std::getenv("VIDORRA_TEST_PANEL_EDGE");
    return std::string(layout != nullptr ? layout : "single") + "-panel-" +
           (edge != nullptr ? edge : "none");
  }
  static Rect WorkAreaOf(const Rect& monitor) { return xdriver::LessThePanel(monitor); }
  // The monitor holding the largest part of r.
  static std::size_t MonitorOf(const Rect& r) {
    const std::vector<Rect> monitors = Monitors();
    std::size_t best = 0;
    long long bestArea = -1;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const Rect& m = monitors[i];
      const long long w = std::min(r.x + r.width, m.x + m.width) - std::max(r.x, m.x);
      const long long h = std::min(r.y + r.height, m.y + m.height) - std::max(r.y, m.y);
      const long long area = w > 0 && h > 0 ? w * h : 0;
      if (area > bestArea) {
        bestArea = area;
        best = i;
      }
    }
    return best;
  }

  // Where the window of this outer size belongs on the monitor it is placed on: one fitted to a
  // video larger than the monitor's work area centred on that; any other centred on the screen
  // where that lies wholly inside one monitor's work area, else centred on its monitor's.
  Rect Expected(const Rect& outer, std::size_t monitor, bool fitted) {
    const Rect screen = X.ScreenSize();
    const Rect centred{(screen.width - outer.width) / 2, (screen.height - outer.height) / 2,
                       outer.width, outer.height};
    for (const Rect& m : Monitors())
      if (!fitted && Inside(centred, WorkAreaOf(m))) return centred;
    const Rect area = WorkAreaOf(Monitors()[monitor]);
    return Rect{area.x + (area.width - outer.width) / 2, area.y + (area.height - outer.height) / 2,
                outer.width, outer.height};
  }

  // Checks the window, settled, against the rule on that monitor; its bounds.
  Rect ExpectPlaced(const std::string& what, std::size_t monitor, bool fitted = false) {
    const Rect outer = Settled([&] { return X.OuterGeometry(top); });
    const Rect area = WorkAreaOf(Monitors()[monitor]);
    const Rect expected = Expected(outer, monitor, fitted);
    EXPECT_TRUE(Inside(outer, area))
        << what << ": " << xdriver::ToString(outer) << " not inside " << xdriver::ToString(area);
    EXPECT_NEAR(outer.x, expected.x, 2) << what << ": " << xdriver::ToString(outer);
    EXPECT_NEAR(outer.y, expected.y, 2) << what << ": " << xdriver::ToString(outer);
    std::printf("placement on %s, %s: %s at %s, monitor %zu's work area %s, expected at %d,%d\n",
                Desktop().c_str(), Layout().c_str(), what.c_str(), xdriver::ToString(outer).c_str(),
                monitor, xdriver::ToString(area).c_str(), expected.x, expected.y);
    Shot(Layout() + "-" + what);
    return outer;
  }

  // Asks the window manager to move the window, as a pager does.
  void MoveTo(int x, int y) {
    Display* display = static_cast<Display*>(X.NativeDisplay());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = top;
    event.xclient.message_type = XInternAtom(display, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    // The frame's corner to x, y (north-west gravity), x and y given, asked by a pager.
    event.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
  }

  // An 800 x 600 video long enough for every step of a case (credits.bik is not) playing: its
  // drawing window, and the window's bounds once settled.
  void PlayLongVideo(XWindow& drawing, Rect& bounds) {
    const std::optional<PlayerRun> run = Play(MakeVideo(800, 600, 120), 0, 800, 600);
    ASSERT_TRUE(run.has_value()) << "the 800 x 600 video did not start playing";
    drawing = run->window;
    EXPECT_TRUE(VideoShown(drawing));
    bounds = Settled([&] { return X.OuterGeometry(top); });
  }

  // Moves the window onto monitors[i] (but for the primary, where it starts) and gives its bounds
  // there once settled.
  void MoveOntoMonitor(std::size_t i, Rect& bounds) {
    if (i > 0) {
      const Rect area = WorkAreaOf(Monitors()[i]);
      MoveTo(area.x + 40, area.y + 40);
      ASSERT_TRUE(xdriver::WaitFor([&] { return MonitorOf(X.OuterGeometry(top)) == i; }, kWait))
          << "the window manager did not move the window: "
          << xdriver::ToString(X.OuterGeometry(top));
      bounds = Settled([&] { return X.OuterGeometry(top); });
    }
    ASSERT_EQ(MonitorOf(bounds), i) << xdriver::ToString(bounds);
  }

  // Full screen on monitor m as a user sees it: the window and its client area over exactly
  // that monitor, in the window manager's full-screen state, nothing of a panel on it left.
  bool CoversTheMonitor(XWindow drawing, const Rect& m) {
    const Rect strip = xdriver::SessionPanel();
    return X.ClientGeometry(top) == m && X.ClientGeometry(drawing) == m &&
           X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN") &&
           (strip.width == 0 || !Inside(strip, m) || !X.RootReadable() ||
            X.Grab(strip).Share(kPanelColour) == 0.0);
  }
  // Waits until the monitor shows the video over all of it, and keeps that picture, with one of
  // the whole screen beside it.
  bool MonitorShowsVideo(const Rect& m, int videoWidth, int videoHeight, const std::string& what) {
    // The player letterboxes a video of another shape than the monitor's.
    const double scale = std::min(static_cast<double>(m.width) / videoWidth,
                                  static_cast<double>(m.height) / videoHeight);
    const double bars = 1.0 - scale * videoWidth * scale * videoHeight / (m.width * m.height);
    std::optional<xdriver::Image> shown;
    xdriver::WaitFor(
        [&] {
          xdriver::Image image = X.RootReadable() ? X.Grab(m) : X.GrabWindow(top);
          if (!ShowsVideo(image) || image.Share(Rgb{0, 0, 0}) > bars + 0.05) return false;
          shown = std::move(image);
          return true;
        },
        kWait);
    if (!shown) return false;
    fs::create_directories(VIDORRA_SCREENSHOT_DIR);
    const std::string name = Desktop() + "-" + Layout() + "-" + what;
    std::fprintf(stderr, "screenshot of the monitor: %s\n",
                 shown->Save(std::string(VIDORRA_SCREENSHOT_DIR) + "/" + name + ".png").c_str());
    Shot(Layout() + "-" + what + "-screen");
    return true;
  }

  static bool SixteenToNine(const Rect& r) {
    return r.width > 320 && std::abs(r.width * 9 - r.height * 16) <= 16;
  }

  // Maximised on monitor m as a user sees it: framed, the whole window over that monitor's work
  // area and no further. (Not by _NET_WORKAREA, which some window managers give for the whole
  // screen.)
  bool FillsTheMonitorsWorkArea(const Rect& m) {
    const Rect outer = X.OuterGeometry(top), area = WorkAreaOf(m);
    return Maximized() && X.Decorated(top) && !X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN") &&
           Inside(outer, area) && outer.width >= area.width - 4 && outer.height >= area.height - 4;
  }
  std::string DescribeMaximizedOn(const Rect& m) {
    std::string text = "window " + xdriver::ToString(X.OuterGeometry(top)) + " on the work area " +
                       xdriver::ToString(WorkAreaOf(m)) + ", state";
    for (const std::string& state : X.WmState(top)) text += " " + state;
    return text;
  }
};

// Full screen covers exactly the monitor that holds the window, on each monitor in turn; F11
// again and Escape give back exactly the bounds before.
TEST_F(MonitorTest, FullScreenCoversExactlyTheMonitorThatHoldsTheWindow) {
  const std::vector<Rect> monitors = Monitors();
  ASSERT_FALSE(monitors.empty()) << "no monitors named by the session";
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayLongVideo(drawing, before));
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    SCOPED_TRACE("monitor " + std::to_string(i) + " " + xdriver::ToString(monitors[i]));
    ASSERT_NO_FATAL_FAILURE(MoveOntoMonitor(i, before));
    for (const char* leave : {"F11", "Escape"}) {
      SCOPED_TRACE(leave);
      X.Press("F11");
      EXPECT_TRUE(xdriver::WaitFor([&] { return CoversTheMonitor(drawing, monitors[i]); }, kWait))
          << DescribeFullScreen(drawing);
      EXPECT_TRUE(MonitorShowsVideo(monitors[i], 800, 600,
                                    "fullscreen-monitor" + std::to_string(i) + "-" + leave))
          << "no video over the whole monitor";
      std::printf("full screen on %s, %s, monitor %zu %s: window %s\n", Desktop().c_str(),
                  Layout().c_str(), i, xdriver::ToString(monitors[i]).c_str(),
                  xdriver::ToString(X.ClientGeometry(top)).c_str());
      X.Press(leave);
      EXPECT_TRUE(xdriver::WaitFor([&] { return Restored(before); }, kWait))
          << xdriver::ToString(X.OuterGeometry(top)) << " after " << xdriver::ToString(before);
      EXPECT_EQ(Settled([&] { return X.OuterGeometry(top); }), before);
    }
  }
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// Maximised on the last monitor (the second where there are two), the window covers that
// monitor's work area; restored, it has exactly its bounds from before. Full screen from there
// covers that monitor, and leaving it gives the maximised window back.
TEST_F(MonitorTest, MaximisedOnTheSecondMonitorCoversItsWorkAreaAndRestoresExactly) {
  const std::vector<Rect> monitors = Monitors();
  ASSERT_FALSE(monitors.empty()) << "no monitors named by the session";
  XWindow drawing = 0;
  Rect before;
  ASSERT_NO_FATAL_FAILURE(PlayLongVideo(drawing, before));
  const std::size_t last = monitors.size() - 1;
  const Rect& monitor = monitors[last];
  SCOPED_TRACE("monitor " + std::to_string(last) + " " + xdriver::ToString(monitor));
  ASSERT_NO_FATAL_FAILURE(MoveOntoMonitor(last, before));

  Maximize(true);
  EXPECT_TRUE(xdriver::WaitFor([&] { return FillsTheMonitorsWorkArea(monitor); }, kWait))
      << DescribeMaximizedOn(monitor);
  Settled([&] { return X.OuterGeometry(top); });
  EXPECT_TRUE(FillsTheMonitorsWorkArea(monitor))
      << "not left at the maximised size: " << DescribeMaximizedOn(monitor);
  EXPECT_TRUE(VideoShown(drawing));
  Shot(Layout() + "-maximised-monitor" + std::to_string(last));
  Maximize(false);
  ExpectRestored(drawing, before);

  Maximize(true);
  ASSERT_TRUE(xdriver::WaitFor([&] { return FillsTheMonitorsWorkArea(monitor); }, kWait))
      << DescribeMaximizedOn(monitor);
  const Rect maximised = Settled([&] { return X.OuterGeometry(top); });
  X.Press("F11");
  EXPECT_TRUE(xdriver::WaitFor([&] { return CoversTheMonitor(drawing, monitor); }, kWait))
      << DescribeFullScreen(drawing);
  EXPECT_TRUE(MonitorShowsVideo(monitor, 800, 600,
                                "maximised-then-fullscreen-monitor" + std::to_string(last)))
      << "no video over the whole monitor";
  X.Press("F11");
  EXPECT_TRUE(xdriver::WaitFor([&] { return FillsTheMonitorsWorkArea(monitor); }, kWait))
      << DescribeMaximizedOn(monitor);
  EXPECT_EQ(Settled([&] { return X.OuterGeometry(top); }), maximised);
  std::printf("maximised on %s, %s, monitor %zu %s: window %s, restored to %s\n", Desktop().c_str(),
              Layout().c_str(), last, xdriver::ToString(monitor).c_str(),
              xdriver::ToString(maximised).c_str(), xdriver::ToString(before).c_str());
  Maximize(false);
  ExpectRestored(drawing, before);
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

TEST_F(MonitorTest, WindowsLieCentredInsideOneMonitorsWorkArea) {
  const std::vector<Rect> monitors = Monitors();
  ASSERT_FALSE(monitors.empty()) << "no monitors named by the session";

  // The first window: on the primary monitor.
  ExpectPlaced("1-first", 0);

  // Videos that fit: a small one, and two whose window the screen's centre would put under a
  // panel at the bottom (or top) and at the left; then one larger than the monitor, fitted to
  // it.
  const std::string small = MakeVideo(640, 360);
  const std::string tall = MakeVideo(800, 660);
  const std::string broad = MakeVideo(970, 540);
  const std::string wide = MakeVideo(1280, 720);
  const std::optional<PlayerRun> fits = Play(small, 0, 640, 360);
  ASSERT_TRUE(fits.has_value()) << "the 640 x 360 video did not start playing";
  ExpectPlaced("2-640x360", 0);
  const std::optional<PlayerRun> high = Play(tall, fits->pid, 800, 660);
  ASSERT_TRUE(high.has_value()) << "the 800 x 660 video did not start playing";
  ExpectPlaced("3-800x660", 0);
  const std::optional<PlayerRun> across = Play(broad, high->pid, 970, 540);
  ASSERT_TRUE(across.has_value()) << "the 970 x 540 video did not start playing";
  ExpectPlaced("4-970x540", 0);
  const std::optional<PlayerRun> fitted = Open(wide, across->pid);
  ASSERT_TRUE(fitted.has_value()) << "the 1280 x 720 video did not start playing";
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return SixteenToNine(X.ClientGeometry(fitted->window)); }, kWait))
      << xdriver::ToString(X.ClientGeometry(fitted->window));
  ExpectPlaced("5-1280x720", 0, true);

  if (monitors.size() < 2) {
    X.Press("alt+F4");
    EXPECT_TRUE(Ended(kWait));
    return;
  }
  // Moved to the second monitor, the next videos are placed on it.
  const Rect area = WorkAreaOf(monitors[1]);
  MoveTo(area.x + 40, area.y + 40);
  ASSERT_TRUE(xdriver::WaitFor([&] { return MonitorOf(X.OuterGeometry(top)) == 1; }, kWait))
      << "the window manager did not move the window to the second monitor: "
      << xdriver::ToString(X.OuterGeometry(top));
  const std::optional<PlayerRun> second = Play(small, fitted->pid, 640, 360);
  ASSERT_TRUE(second.has_value()) << "the 640 x 360 video did not start playing again";
  ExpectPlaced("6-640x360-second", 1);
  const std::optional<PlayerRun> secondWide = Open(wide, second->pid);
  ASSERT_TRUE(secondWide.has_value()) << "the 1280 x 720 video did not start playing again";
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return SixteenToNine(X.ClientGeometry(secondWide->window)); }, kWait));
  ExpectPlaced("7-1280x720-second", 1, true);

  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// ---- The ways in besides the Open dialog, and the display kept on ----

// A run of the program's with this media, other than previous; waits for it.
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
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  return text;
}

// The file as the program's first argument; a second one is left alone.
class ProgramArgumentTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::vector<std::string> Arguments() override {
    file = dir / GetParam();
    fs::copy_file(credits, file);
    return {file.string(), cove};
  }
  fs::path file;
};

TEST_P(ProgramArgumentTest, PlaysTheNamedFileInTheFittedWindow) {
  const std::optional<PlayerRun> run = AwaitRun(program.Pid(), file.string(), 0);
  ASSERT_TRUE(run.has_value()) << "no player for the argument; the title is " << X.Title(top);
  EXPECT_EQ(PlayRunsOf(program.Pid()).size(), 1u);
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        const Rect r = X.ClientGeometry(run->window);
        return r.width == Device(800) && r.height == Device(600);
      },
      kWait))
      << xdriver::ToString(X.ClientGeometry(run->window));
  const Rect screen = X.ScreenSize();
  const Rect playing = Settled([&] { return X.OuterGeometry(top); });
  EXPECT_NEAR(playing.x, (screen.width - playing.width) / 2, 1) << xdriver::ToString(playing);
  EXPECT_NEAR(playing.y, (screen.height - playing.height) / 2, 1) << xdriver::ToString(playing);
  EXPECT_EQ(X.Title(top).rfind("Vidorra - " + dir.string() + "/", 0), 0u) << X.Title(top);
  EXPECT_TRUE(WaitForVideo(run->window)) << "no video in the client area";
  Screenshot(std::string("argument-") +
             (GetParam() == std::string("clip.bik") ? "ascii" : "bytes"));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// A plain name, and one whose bytes are not UTF-8 (the file system holds any bytes).
INSTANTIATE_TEST_SUITE_P(Names, ProgramArgumentTest,
                         ::testing::Values("clip.bik", "caf\xE9 \xFF clip.bik"));

class ProgramDropTest : public ProgramTest {
 protected:
  // Dropped in the middle of the client area.
  xdnd::Result DropOn(XWindow drawing, const std::string& uriList) {
    const Rect r = X.ClientGeometry(drawing);
    return xdnd::Drop(top, r.x + r.width / 2, r.y + r.height / 2, uriList);
  }
};

TEST_F(ProgramDropTest, DroppedFilePlaysAndKeepsFullScreen) {
  const XWindow drawing = IdleDrawing();
  ASSERT_NE(drawing, 0u);
  // Two files: the first plays.
  EXPECT_EQ(DropOn(drawing, FileUri(credits) + "\r\n" + FileUri(cove) + "\r\n"),
            xdnd::Result::Taken);
  const std::optional<PlayerRun> first = AwaitRun(program.Pid(), credits, 0);
  ASSERT_TRUE(first.has_value()) << "the dropped file does not play; title " << X.Title(top);
  EXPECT_EQ(first->window, drawing);
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        const Rect r = X.ClientGeometry(drawing);
        return r.width == Device(800) && r.height == Device(600);
      },
      kWait))
      << xdriver::ToString(X.ClientGeometry(drawing));
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra - " + credits; }, kWait));
  EXPECT_TRUE(WaitForVideo(drawing));

  // Not a file, and a folder: refused, and what plays goes on.
  EXPECT_EQ(DropOn(drawing, "https://vidorra.example/clip.bik\r\n"), xdnd::Result::Refused);
  DropOn(drawing, FileUri(dir.string()) + "\r\n");
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(Gone(first->pid));
  EXPECT_EQ(PlayRunsOf(program.Pid()).size(), 1u);
  EXPECT_EQ(X.Title(top), "Vidorra - " + credits);

  // In full screen the next file plays in full screen.
  X.Press("F11");
  ASSERT_TRUE(xdriver::WaitFor([&] { return FullScreen(drawing); }, kWait));
  EXPECT_EQ(DropOn(drawing, FileUri(cove) + "\r\n"), xdnd::Result::Taken);
  const std::optional<PlayerRun> next = AwaitRun(program.Pid(), cove, first->pid);
  ASSERT_TRUE(next.has_value()) << "the file dropped in full screen does not play";
  EXPECT_TRUE(xdriver::WaitFor([&] { return Gone(first->pid); }, kWait));
  EXPECT_TRUE(FullScreen(drawing)) << xdriver::ToString(X.OuterGeometry(top));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(FullScreen(drawing)) << xdriver::ToString(X.OuterGeometry(top));
  EXPECT_TRUE(WaitForVideo(drawing)) << "no video of the dropped file in full screen";
  Screenshot("drop-fullscreen");
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// A session bus of the test's own with a screensaver of the test's own on it, which writes down
// what it is asked.
class ProgramScreenSaverTest : public ProgramTest {
 protected:
  std::map<std::string, std::string> MoreEnvironment() override {
    if (address.empty()) StartBus();
    return {{"DBUS_SESSION_BUS_ADDRESS", address}};
  }

  void StartBus() {
    const fs::path busLog = dir / "bus-address";
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    ASSERT_NE(daemon, nullptr) << "dbus-daemon is not installed";
    const std::string daemonPath = daemon;
    g_free(daemon);
    bus = xdriver::Launch(daemonPath,
                          {"--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:dir=" + dir.string()},
                          {}, busLog.string());
    ASSERT_TRUE(xdriver::WaitFor(
        [&] {
          std::ifstream in(busLog);
          std::getline(in, address);
          return address.rfind("unix:", 0) == 0;
        },
        kWait))
        << "the session bus did not start";
    screensaver = xdriver::Launch(VIDORRA_FAKE_SCREENSAVER, {(dir / "calls").string()},
                                  {{"DBUS_SESSION_BUS_ADDRESS", address}},
                                  (dir / "screensaver.log").string());
    ASSERT_TRUE(xdriver::WaitFor([&] { return !Calls().empty(); }, kWait))
        << "the screensaver did not own its name";
    ASSERT_EQ(Calls().front(), "ready");
  }

  void TearDown() override {
    ProgramTest::TearDown();
    screensaver.Terminate();
    screensaver.Wait(5s);
    bus.Terminate();
    bus.Wait(5s);
  }

  // What the screensaver was asked, after its "ready".
  std::vector<std::string> Calls() const {
    std::ifstream file(dir / "calls");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  bool CallsAre(const std::vector<std::string>& calls) {
    std::vector<std::string> want = {"ready"};
    want.insert(want.end(), calls.begin(), calls.end());
    return xdriver::WaitFor([&] { return Calls() == want; }, kWait);
  }
  std::string Printed() const {
    std::string text;
    for (const std::string& line : Calls()) text += "\n  " + line;
    return text;
  }

  static std::string Inhibit(int cookie) {
    return "Inhibit Vidorra|Playing a video " + std::to_string(cookie);
  }
  static std::string UnInhibit(int cookie) { return "UnInhibit " + std::to_string(cookie); }

  xdriver::Process bus;
  xdriver::Process screensaver;
  std::string address;
};

TEST_F(ProgramScreenSaverTest, KeptOnWhilePlayingAndGivenBackAtEveryEnd) {
  EXPECT_TRUE(CallsAre({})) << "asked while idle:" << Printed();
  const std::optional<PlayerRun> first = Open(credits, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(CallsAre({Inhibit(1)})) << "at the start of the play run:" << Printed();
  // Close.
  Keys({"F10", "Down", "Down", "Return"});
  EXPECT_TRUE(CallsAre({Inhibit(1), UnInhibit(1)})) << "at Close:" << Printed();
  // The next Open.
  const std::optional<PlayerRun> second = Open(credits, 0);
  ASSERT_TRUE(second.has_value());
  const std::optional<PlayerRun> third = Open(cove, second->pid);
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(CallsAre({Inhibit(1), UnInhibit(1), Inhibit(2), UnInhibit(2), Inhibit(3)}))
      << "at the next Open:" << Printed();
  // The 4.3 s video ends by itself.
  ASSERT_TRUE(xdriver::WaitFor([&] { return NotRunning(third->pid); }, 30s));
  EXPECT_TRUE(
      CallsAre({Inhibit(1), UnInhibit(1), Inhibit(2), UnInhibit(2), Inhibit(3), UnInhibit(3)}))
      << "when the video ended:" << Printed();
  EXPECT_EQ(X.Title(top), "Vidorra - " + cove);
  // Exit while playing.
  ASSERT_TRUE(Open(credits, third->pid).has_value());
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
  EXPECT_TRUE(CallsAre({Inhibit(1), UnInhibit(1), Inhibit(2), UnInhibit(2), Inhibit(3),
                        UnInhibit(3), Inhibit(4), UnInhibit(4)}))
      << "at Exit:" << Printed();
  std::printf("the screensaver was asked:%s\n", Printed().c_str());
}

// Killed, the program cannot ask; the bus tells the desktop that its connection is gone.
TEST_F(ProgramScreenSaverTest, KilledProgramsRequestEndsWithItsConnection) {
  ASSERT_TRUE(Open(credits, 0).has_value());
  EXPECT_TRUE(CallsAre({Inhibit(1)})) << Printed();
  kill(program.Pid(), SIGKILL);
  program.Wait(kWait);
  EXPECT_TRUE(CallsAre({Inhibit(1), "Gone 1"})) << "after SIGKILL:" << Printed();
  std::printf("the screensaver was asked:%s\n", Printed().c_str());
}

// Docks and task switchers find the desktop entry, and so the icon, by the window's class.
TEST_F(DesktopTest, WindowClassIsTheDesktopEntrysStartupWMClass) {
  std::ifstream entry(VIDORRA_TEST_DESKTOP_ENTRY);
  std::string wanted;
  for (std::string line; std::getline(entry, line);)
    if (line.rfind("StartupWMClass=", 0) == 0) wanted = line.substr(line.find('=') + 1);
  ASSERT_FALSE(wanted.empty()) << "no StartupWMClass in " << VIDORRA_TEST_DESKTOP_ENTRY;
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(static_cast<Display*>(X.NativeDisplay()), top, &hint), 0);
  const std::string name = hint.res_name, windowClass = hint.res_class;
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(windowClass, wanted) << "on " << Desktop();
  std::printf("%s: WM_CLASS \"%s\", \"%s\"; StartupWMClass=%s\n", Desktop().c_str(), name.c_str(),
              windowClass.c_str(), wanted.c_str());
}

// No screensaver on the bus is no failure: the video plays as before.
TEST_F(ProgramScreenSaverTest, PlaysWithNoScreensaverOnTheBus) {
  screensaver.Terminate();
  screensaver.Wait(5s);
  const std::optional<PlayerRun> run = Open(credits, 0);
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(WaitForVideo(run->window));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

}  // namespace
