// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "AspectRatio.h"

namespace {
// Runs a table of video sizes through PlaceWindowForVideo and compares the flag, client size and
// outer bounds it returns with hand-worked values. Each row starts from the same window and varies
// the video, the work area, the desktop and the smallest width. The call returns its answer as a
// value, so no window is created and the rows don't depend on each other.
struct Size {
  int width, height;
};

struct Placed {
  // Both sizes are checked even when changed is false, so an unchanged row must list the starting
  // client and bounds. The two differ by the frame: a 640 x 480 client has 644 x 540 bounds.
  bool changed;
  Size client;
  TScreenRect bounds;
};

struct PlacementCase {
  const char* what;
  Size video;
  TScreenRect workArea, desktop;
  int minWidth;
  Placed placed;
};

// A window of 304 x 260 outside a 300 x 200 client: a frame of 4 x 60 (borders, caption and
// menu bar).
constexpr TScreenRect Window{10, 20, 304, 260};
constexpr TScreenRect WholeScreen{0, 0, 1024, 768};

// Worked row, larger than the work area: 1024 x 744 less the frame leaves 1020 x 684. A 4:3 video
// 684 high is 912 wide, so the window is 916 wide and starts at 100 + (1024 - 916) / 2 = 154.
TEST(WindowPlacementTest, PlacesTheWholeWindowForTheVideo) {
  const PlacementCase cases[] = {
      {"fits: centred on the desktop",
       {640, 480},
       WholeScreen,
       WholeScreen,
       1,
       {true, {640, 480}, {190, 114, 644, 540}}},
      {"fits: centred on a desktop left of and below the origin",
       {640, 480},
       {0, 30, 1024, 738},
       {-1280, 30, 2960, 1050},
       1,
       {true, {640, 480}, {-122, 285, 644, 540}}},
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
    // The current client size is the window less its frame, 300 x 200.
    const TWindowPlacement placement =
        PlaceWindowForVideo(c.video.width, c.video.height, Window, Window.Width - 4,
                            Window.Height - 60, c.workArea, c.desktop, c.minWidth, 1);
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
