// SPDX-License-Identifier: GPL-2.0-or-later
// On two monitors, and with the panel at the bottom or left (desktop.sh's layouts).
#include "DesktopFixture.h"

namespace {

using namespace programtest;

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

}  // namespace
