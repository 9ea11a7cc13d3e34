// SPDX-License-Identifier: GPL-2.0-or-later
// The program in the shared X session: its start at the designed size, playing, resizing and
// full screen, Close while it plays, a Latin-1 name, the menu bar from the keyboard, and a player
// that ends by itself.
#include "ProgramFixture.h"

namespace {

using namespace programtest;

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

}  // namespace
