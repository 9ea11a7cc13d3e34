// SPDX-License-Identifier: GPL-2.0-or-later
// On each desktop people run (tests/harness/x11/desktop.sh): placement, full screen, keys. The
// fixture of the desktop and monitor suites.
#pragma once

#include "ProgramFixture.h"

namespace programtest {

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

}  // namespace programtest
