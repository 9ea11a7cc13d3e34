// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowGeometry.h"

namespace {
// Checks, on plain rectangles and with no window made, where a window lands when it is sized for a
// video and when it is first shown. The first table varies video size, work area and smallest
// width on one monitor; the second runs the same call over named monitor layouts. The layouts then
// serve CentreOnMonitors, which takes a finished outer size instead of a video. Expected positions
// are worked out by hand, except in the last test, which computes them from the desktop. Client
// sizes exclude the frame and bounds include it, so the two differ by 4 x 60 wherever a video is
// placed.
struct Size {
  int width, height;
};

// What a call must give back. When nothing is to be placed, changed is false and the other two
// still hold the current client size and the current window, not zeros.
struct Placed {
  bool changed;
  Size client;
  TScreenRect bounds;
};

// The work area and the desktop are given apart because they play different parts: the work area
// limits the size, while the desktop's centre is the first choice of position.
struct PlacementCase {
  const char* what;
  Size video;
  TScreenRect workArea, desktop;
  // Smallest client width, frame not included. At 87 the window is 91 wide, more than the 60 of
  // the work area in the case where nothing fits, so that window starts at the corner and runs
  // over on the right.
  int minWidth;
  Placed placed;
};

// A window of 304 x 260 outside a 300 x 200 client: a frame of 4 x 60 (borders, caption and
// menu bar).
constexpr TScreenRect Window{10, 20, 304, 260};
// Serves as work area and desktop at once where a case wants no panel. A 640 x 480 video makes a
// window of 644 x 540, which goes to (1024 - 644) / 2 = 190 and (768 - 540) / 2 = 114.
constexpr TScreenRect WholeScreen{0, 0, 1024, 768};

// The single monitor is marked primary. Bounds come first and the work area second; both are the
// same type, so swapping them would still compile.
std::vector<TMonitor> OneMonitor(const TScreenRect& bounds, const TScreenRect& workArea) {
  return {TMonitor{0, true, bounds, workArea}};
}

TEST(WindowPlacementTest, PlacesTheWholeWindowForTheVideo) {
  // Two cases traced. Partly outside: the desktop's centre gives -1280 + (2960 - 644) / 2 = -122,
  // left of the work area at 0, so the window is centred in the work area at 190 and 30 + (738 -
  // 540) / 2 = 129. Too large: the frame leaves 1020 x 684 of the work area, the height decides,
  // 684 x 4 / 3 = 912, and the window becomes 916 x 744 at 100 + (1024 - 916) / 2 = 154.
  const PlacementCase cases[] = {
      {"fits: centred on the desktop",
       {640, 480},
       WholeScreen,
       WholeScreen,
       1,
       {true, {640, 480}, {190, 114, 644, 540}}},
      {"fits: the desktop's centre lies partly outside the work area, so centred in it",
       {640, 480},
       {0, 30, 1024, 738},
       {-1280, 30, 2960, 1050},
       1,
       {true, {640, 480}, {190, 129, 644, 540}}},
      {"fits exactly: its own size, on the desktop, not in the work area",
       {1020, 708},
       WholeScreen,
       WholeScreen,
       1,
       {true, {1020, 708}, {0, 0, 1024, 768}}},
      {"already the video's size: stays where it is",
       {300, 200},
       WholeScreen,
       WholeScreen,
       1,
       {false, {300, 200}, Window}},
      {"larger than the work area: fitted and centred in it",
       {1600, 1200},
       {100, 24, 1024, 744},
       {0, 0, 1280, 800},
       1,
       {true, {912, 684}, {154, 24, 916, 744}}},
      {"one side differs: still placed",
       {300, 400},
       WholeScreen,
       WholeScreen,
       1,
       {true, {300, 400}, {360, 154, 304, 460}}},
      {"not even the smallest window fits: at the work area's corner",
       {16, 2048},
       {50, 40, 60, 300},
       WholeScreen,
       87,
       {true, {87, 240}, {50, 40, 91, 300}}},
      {"no height from the player: the client's height stays",
       {640, 0},
       WholeScreen,
       WholeScreen,
       1,
       {true, {640, 200}, {190, 254, 644, 260}}},
      {"no size at all: nothing to place",
       {0, 0},
       WholeScreen,
       WholeScreen,
       1,
       {false, {300, 200}, Window}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TWindowPlacement placement =
        PlaceWindowForVideo({.Video = {c.video.width, c.video.height},
                             .Window = Window,
                             .Client = {Window.Width - 4, Window.Height - 60},
                             .Monitors = OneMonitor(c.desktop, c.workArea),
                             .Desktop = c.desktop,
                             .Smallest = {c.minWidth, 1}});
    EXPECT_EQ(placement.Changed, c.placed.changed);
    EXPECT_EQ(placement.ClientWidth, c.placed.client.width);
    EXPECT_EQ(placement.ClientHeight, c.placed.client.height);
    EXPECT_EQ(placement.Bounds.Left, c.placed.bounds.Left);
    EXPECT_EQ(placement.Bounds.Top, c.placed.bounds.Top);
    EXPECT_EQ(placement.Bounds.Width, c.placed.bounds.Width);
    EXPECT_EQ(placement.Bounds.Height, c.placed.bounds.Height);
  }
}
}  // namespace

namespace {
// The desktop is written out beside the monitors, not derived from them, so it must be kept as the
// rectangle around all their bounds when a layout is edited.
struct Layout {
  std::vector<TMonitor> monitors;
  TScreenRect desktop;
};

// The flag marks the primary, not the place in the list; some layouts list it second so that
// taking the first entry would fail.
TMonitor Primary(const TScreenRect& bounds, const TScreenRect& work) {
  return {0, true, bounds, work};
}
TMonitor Second(const TScreenRect& bounds, const TScreenRect& work) {
  return {0, false, bounds, work};
}

// Declared ahead of the layouts, which use it as they are built.
constexpr TScreenRect Screen1024{0, 0, 1024, 768};
const Layout SideBySide{
    {Primary(Screen1024, Screen1024), Second({1024, 0, 1024, 768}, {1024, 0, 1024, 768})},
    {0, 0, 2048, 768}};
const Layout Above{
    {Primary(Screen1024, Screen1024), Second({0, -768, 1024, 768}, {0, -768, 1024, 768})},
    {0, -768, 1024, 1536}};
// The system lists the second first.
const Layout LeftOfPrimary{
    {Second({-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}), Primary(Screen1024, Screen1024)},
    {-1280, 0, 2304, 1024}};
// The desktop takes the larger height, so below the second monitor, from 768 to 1024, it covers a
// strip that no monitor shows.
const Layout Mixed{{Primary({0, 0, 1280, 1024}, {0, 0, 1280, 1024}),
                    Second({1280, 0, 1024, 768}, {1280, 0, 1024, 768})},
                   {0, 0, 2304, 1024}};
// The desktop's centre is the point 0,0, where the two monitors touch at a corner, so a window
// centred there would lie across both and over the two empty corners.
const Layout Diagonal{
    {Second({-1024, -768, 1024, 768}, {-1024, -768, 1024, 768}), Primary(Screen1024, Screen1024)},
    {-1024, -768, 2048, 1536}};
// With three equal monitors the desktop's centre is the middle of the second one, so here centring
// on the desktop does not straddle a seam.
const Layout ThreeInARow{
    {Primary(Screen1024, Screen1024), Second({1024, 0, 1024, 768}, {1024, 0, 1024, 768}),
     Second({2048, 0, 1024, 768}, {2048, 0, 1024, 768})},
    {0, 0, 3072, 768}};
// The panel takes the lowest 40 pixels: the work area ends at 728 while the bounds and the desktop
// still reach 768.
const Layout PanelAtBottom{{Primary(Screen1024, {0, 0, 1024, 728})}, Screen1024};
const Layout PanelAtLeft{{Primary(Screen1024, {40, 0, 984, 768})}, Screen1024};
const Layout SideBySidePanelAtBottom{
    {Primary(Screen1024, {0, 0, 1024, 728}), Second({1024, 0, 1024, 768}, {1024, 0, 1024, 768})},
    {0, 0, 2048, 768}};
// The panel is on the second monitor, so the work area that counts for a window there starts at
// -1240, not at the monitor's edge of -1280.
const Layout LeftOfPrimaryPanelAtLeft{
    {Second({-1280, 0, 1280, 1024}, {-1240, 0, 1240, 1024}), Primary(Screen1024, Screen1024)},
    {-1280, 0, 2304, 1024}};

// The layout is held by reference, so a case must name one that outlives the table, as the
// constants above do.
struct MonitorCase {
  const char* what;
  const Layout& layout;
  TScreenRect window;  // a frame of 4 x 60 around the client
  Size video;
  // Expected client size. It equals the video unless that must be fitted: 1280 x 720 on a 1024
  // wide monitor gets 1020, and 1020 x 9 / 16 = 573.75 rounds to 574.
  Size client;
  TScreenRect placed;
};

TEST(WindowPlacementTest, PlacesTheWindowOnTheWorkAreaOfItsMonitor) {
  // The window's present place picks the monitor: at 900 and 304 wide it has 124 pixels on the
  // primary and 180 on the second, so the second wins. The desktop's centre still goes first if
  // the window fits there whole. With three in a row, (3072 - 644) / 2 = 1214 ends at 1858, inside
  // the middle monitor, so a window from the first one moves there. With the panel at the bottom,
  // 804 x 720 centred on the desktop would end at 744, past 728, so it goes to (728 - 720) / 2 =
  // 4.
  const MonitorCase cases[] = {
      {"side by side, on the primary: centred on it, not on the seam",
       SideBySide,
       {10, 20, 304, 260},
       {640, 360},
       {640, 360},
       {190, 174, 644, 420}},
      {"side by side, on the second: centred on it",
       SideBySide,
       {1100, 100, 304, 260},
       {640, 360},
       {640, 360},
       {1214, 174, 644, 420}},
      {"side by side, across the seam but mostly on the second: on the second",
       SideBySide,
       {900, 100, 304, 260},
       {640, 360},
       {640, 360},
       {1214, 174, 644, 420}},
      {"side by side, larger than the primary: fitted to it and centred in it",
       SideBySide,
       {10, 20, 304, 260},
       {1280, 720},
       {1020, 574},
       {0, 67, 1024, 634}},
      {"one above the other, on the primary",
       Above,
       {10, 20, 304, 260},
       {640, 360},
       {640, 360},
       {190, 174, 644, 420}},
      {"one above the other, on the upper one",
       Above,
       {10, -500, 304, 260},
       {640, 360},
       {640, 360},
       {190, -594, 644, 420}},
      {"the second left of the primary, on the primary",
       LeftOfPrimary,
       {10, 20, 304, 260},
       {640, 360},
       {640, 360},
       {190, 174, 644, 420}},
      {"the second left of the primary, on it",
       LeftOfPrimary,
       {-1000, 100, 304, 260},
       {640, 360},
       {640, 360},
       {-962, 302, 644, 420}},
      {"off every monitor: on the primary, though listed second",
       LeftOfPrimary,
       {5000, 5000, 304, 260},
       {640, 360},
       {640, 360},
       {190, 174, 644, 420}},
      {"mixed sizes, larger than the large primary: fitted to it",
       Mixed,
       {10, 20, 304, 260},
       {1280, 720},
       {1276, 718},
       {0, 123, 1280, 778}},
      {"mixed sizes, larger than the small second: fitted to the second",
       Mixed,
       {1400, 100, 304, 260},
       {1280, 720},
       {1020, 574},
       {1280, 67, 1024, 634}},
      {"mixed sizes, on the small second: centred on it",
       Mixed,
       {1400, 100, 304, 260},
       {640, 360},
       {640, 360},
       {1470, 174, 644, 420}},
      {"negative origins: on the monitor above and left of the primary",
       Diagonal,
       {-900, -700, 304, 260},
       {640, 360},
       {640, 360},
       {-834, -594, 644, 420}},
      {"the desktop's centre wholly on the middle monitor: kept there",
       ThreeInARow,
       {10, 20, 304, 260},
       {640, 360},
       {640, 360},
       {1214, 174, 644, 420}},
      {"a panel at the bottom in the way: centred in the work area",
       PanelAtBottom,
       {10, 20, 304, 260},
       {800, 660},
       {800, 660},
       {110, 4, 804, 720}},
      {"a panel at the bottom clear of it: the desktop's centre",
       PanelAtBottom,
       {10, 20, 304, 260},
       {640, 360},
       {640, 360},
       {190, 174, 644, 420}},
      {"a panel at the left in the way: centred in the work area",
       PanelAtLeft,
       {10, 20, 304, 260},
       {960, 540},
       {960, 540},
       {50, 84, 964, 600}},
      {"a panel at the bottom of the primary beside a second",
       SideBySidePanelAtBottom,
       {10, 20, 304, 260},
       {800, 660},
       {800, 660},
       {110, 4, 804, 720}},
      {"a panel at the left of the second, left of the primary",
       LeftOfPrimaryPanelAtLeft,
       {-1000, 100, 304, 260},
       {960, 540},
       {960, 540},
       {-1102, 212, 964, 600}},
  };
  for (const MonitorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TWindowPlacement placement =
        PlaceWindowForVideo({.Video = {c.video.width, c.video.height},
                             .Window = c.window,
                             .Client = {c.window.Width - 4, c.window.Height - 60},
                             .Monitors = c.layout.monitors,
                             .Desktop = c.layout.desktop,
                             .Smallest = {1, 1}});
    // Holds for the whole table because the client is 300 x 200 throughout and no case has a video
    // of that size.
    EXPECT_TRUE(placement.Changed);
    EXPECT_EQ(placement.ClientWidth, c.client.width);
    EXPECT_EQ(placement.ClientHeight, c.client.height);
    EXPECT_EQ(placement.Bounds, c.placed);
  }
}

// The window size here is the outer one, frame included, and must come back unchanged, even when
// it is larger than the work area.
struct FirstWindowCase {
  const char* what;
  const Layout& layout;
  Size window;
  TScreenRect placed;
};

TEST(WindowPlacementTest, CentresTheFirstWindowOnThePrimaryWhereTheDesktopsCentreWouldNotDo) {
  // Side by side, the desktop's centre gives (2048 - 532) / 2 = 758, and the window would end at
  // 1290, across the seam at 1024; so it goes to (1024 - 532) / 2 = 246 on the primary. The
  // oversized window is not shrunk or pushed to the corner: (728 - 740) / 2 = -6 puts its top
  // above the screen.
  const FirstWindowCase cases[] = {
      {"side by side", SideBySide, {532, 402}, {246, 183, 532, 402}},
      {"one above the other", Above, {532, 402}, {246, 183, 532, 402}},
      {"the second left of the primary, listed first",
       LeftOfPrimary,
       {532, 402},
       {246, 183, 532, 402}},
      {"mixed sizes", Mixed, {532, 402}, {374, 311, 532, 402}},
      {"negative origins", Diagonal, {532, 402}, {246, 183, 532, 402}},
      {"the desktop's centre wholly on the middle monitor: kept",
       ThreeInARow,
       {532, 402},
       {1270, 183, 532, 402}},
      {"a panel at the bottom clear of it: the desktop's centre",
       PanelAtBottom,
       {532, 402},
       {246, 183, 532, 402}},
      {"a panel at the bottom in the way", PanelAtBottom, {700, 720}, {162, 4, 700, 720}},
      {"a panel at the left in the way", PanelAtLeft, {960, 402}, {52, 183, 960, 402}},
      {"larger than the work area: centred on it all the same",
       PanelAtBottom,
       {1000, 740},
       {12, -6, 1000, 740}},
  };
  for (const FirstWindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty rectangle lies on no monitor, so the lookup has to fall back to the primary; the
    // next check confirms that before the index is used for centring.
    const int primary = MonitorIndexOfRect(c.layout.monitors, TScreenRect{});
    EXPECT_TRUE(c.layout.monitors[static_cast<std::size_t>(primary)].Primary);
    EXPECT_EQ(CentreOnMonitors(c.window.width, c.window.height, c.layout.desktop, c.layout.monitors,
                               primary),
              c.placed);
  }
}

// One monitor with no panel: the window goes exactly where centring on the desktop puts it,
// also a window larger than the screen and a desktop left of and above the origin.
TEST(WindowPlacementTest, OneMonitorWithNoPanelKeepsTheDesktopsCentre) {
  // The second desktop has a negative origin, and the third an odd height, so that halving leaves
  // a remainder.
  const TScreenRect desktops[] = {Screen1024, {-1280, -24, 3200, 1224}, {0, 0, 1366, 767}};
  const Size windows[] = {{532, 402}, {644, 420}, {1024, 768}, {1101, 801}, {1, 1}};
  for (const TScreenRect& desktop : desktops) {
    for (const Size& window : windows) {
      SCOPED_TRACE(std::to_string(desktop.Left) + "," + std::to_string(desktop.Width) + ": " +
                   std::to_string(window.width) + " x " + std::to_string(window.height));
      const TScreenRect placed =
          CentreOnMonitors(window.width, window.height, desktop, OneMonitor(desktop, desktop), 0);
      // Integer division drops the fraction towards zero, which matters once the window is the
      // larger: (1024 - 1101) / 2 is -38, where rounding down would give -39.
      EXPECT_EQ(placed.Left, desktop.Left + (desktop.Width - window.width) / 2);
      EXPECT_EQ(placed.Top, desktop.Top + (desktop.Height - window.height) / 2);
    }
  }
}
}  // namespace
