// SPDX-License-Identifier: GPL-2.0-or-later
// On each desktop people run (tests/harness/x11/desktop.sh): placement, full screen, keys, and
// the window's class.
#include "DesktopFixture.h"

namespace {

using namespace programtest;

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

}  // namespace
