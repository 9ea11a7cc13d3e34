// SPDX-License-Identifier: GPL-2.0-or-later
// The GTK backend's conversion between the program's pixels (the desktop's logical ones) and the
// X server's device pixels, at scales 1, 2 and 3, with odd frames and odd positions.
#include <gtest/gtest.h>

#include "Units.h"

using gtkbackend::units::Bounds;
using gtkbackend::units::BoundsFromPlacement;
using gtkbackend::units::ContentPlacement;
using gtkbackend::units::FrameToLogical;
using gtkbackend::units::ToDevice;
using gtkbackend::units::ToLogical;

namespace gtkbackend::units {
void PrintTo(const Bounds& b, std::ostream* out) {
  *out << b.Left << "," << b.Top << " " << b.Width << "x" << b.Height << " client " << b.ClientWidth
       << "x" << b.ClientHeight;
}
}  // namespace gtkbackend::units

namespace {

TFrameExtents Frame(int left, int top, int right, int bottom) {
  TFrameExtents f;
  f.Left = left;
  f.Top = top;
  f.Right = right;
  f.Bottom = bottom;
  return f;
}

TEST(GtkUnitsTest, DevicePixelsBecomeLogicalRoundedDown) {
  struct {
    int device, scale, logical;
  } cases[] = {{0, 2, 0},      {1, 2, 0},   {2, 2, 1},   {3, 2, 1},     {2048, 2, 1024},
               {1535, 2, 767}, {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2},   {7, 1, 7},
               {-7, 1, -7},    {8, 3, 2},   {-8, 3, -3}, {1536, 3, 512}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToLogical(c.device, c.scale), c.logical) << c.device << " at scale " << c.scale;
    EXPECT_LE(ToDevice(c.logical, c.scale), c.device) << "rounded down, not up";
    EXPECT_EQ(ToLogical(ToDevice(c.logical, c.scale), c.scale), c.logical) << "round trip";
  }
}

// openbox's frame is 1, 1, 20, 5 at any scale: a side of one device pixel is half a logical one.
TEST(GtkUnitsTest, TheFrameNeverCountsLessThanItTakes) {
  struct {
    TFrameExtents device;
    int scale;
    TFrameExtents logical;
  } cases[] = {
      {Frame(1, 20, 1, 5), 1, Frame(1, 20, 1, 5)}, {Frame(1, 20, 1, 5), 2, Frame(1, 10, 0, 3)},
      {Frame(0, 0, 0, 0), 2, Frame(0, 0, 0, 0)},   {Frame(3, 31, 3, 3), 2, Frame(2, 16, 1, 1)},
      {Frame(1, 20, 1, 5), 3, Frame(1, 7, 0, 2)},  {Frame(4, 40, 4, 8), 2, Frame(2, 20, 2, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "frame " << c.device.Left << "," << c.device.Top << "," << c.device.Right << ","
                 << c.device.Bottom << " at scale " << c.scale);
    const TFrameExtents f = FrameToLogical(c.device, c.scale);
    EXPECT_EQ(f.Left, c.logical.Left);
    EXPECT_EQ(f.Top, c.logical.Top);
    EXPECT_EQ(f.Right, c.logical.Right);
    EXPECT_EQ(f.Bottom, c.logical.Bottom);
    // The totals hold the device frame, by less than one logical pixel more.
    const int across = ToDevice(f.Left + f.Right, c.scale) - (c.device.Left + c.device.Right);
    const int down = ToDevice(f.Top + f.Bottom, c.scale) - (c.device.Top + c.device.Bottom);
    EXPECT_GE(across, 0);
    EXPECT_LT(across, c.scale);
    EXPECT_GE(down, 0);
    EXPECT_LT(down, c.scale);
  }
}

// What the backend asks for comes back unchanged once the window system shows it, whatever the
// sizes' parity: otherwise every report would move or grow the window a little further.
TEST(GtkUnitsTest, AskedBoundsComeBackUnchanged) {
  struct {
    int left, top, clientWidth, clientHeight, menu, scale;
    TFrameExtents frame;
  } cases[] = {
      {601, 469, 422, 274, 25, 2, Frame(1, 20, 1, 5)},
      {0, 0, 1024, 768, 0, 2, Frame(0, 0, 0, 0)},
      {191, 0, 731, 731, 25, 2, Frame(1, 20, 1, 5)},
      {3, 5, 641, 361, 25, 2, Frame(1, 20, 1, 5)},
      {-7, -3, 1, 1, 0, 2, Frame(1, 20, 1, 5)},
      {100, 200, 333, 111, 23, 3, Frame(3, 31, 3, 3)},
      {112, 57, 800, 600, 25, 1, Frame(1, 20, 1, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << " " << c.clientWidth << "x"
                                      << c.clientHeight << " at scale " << c.scale);
    const x11::Placement placed =
        ContentPlacement(c.left, c.top, c.clientWidth, c.clientHeight + c.menu, c.frame, c.scale);
    // In device pixels: the frame's outer corner at the logical position times the scale.
    EXPECT_EQ(placed.x - c.frame.Left, c.left * c.scale);
    EXPECT_EQ(placed.y - c.frame.Top, c.top * c.scale);
    EXPECT_EQ(placed.width, c.clientWidth * c.scale);
    EXPECT_EQ(placed.height, (c.clientHeight + c.menu) * c.scale);

    const Bounds b = BoundsFromPlacement(placed, c.frame, c.menu, c.scale);
    const TFrameExtents f = FrameToLogical(c.frame, c.scale);
    EXPECT_EQ(b,
              (Bounds{c.left, c.top, c.clientWidth + f.Left + f.Right,
                      c.clientHeight + c.menu + f.Top + f.Bottom, c.clientWidth, c.clientHeight}));
    // The outer bounds hold the whole window as the screen shows it.
    EXPECT_GE(ToDevice(b.Left + b.Width, c.scale), placed.x + placed.width + c.frame.Right);
    EXPECT_GE(ToDevice(b.Top + b.Height, c.scale), placed.y + placed.height + c.frame.Bottom);
  }
}

// A window the window manager put at odd device positions or sizes (a user's drag) is reported
// at the logical pixels that hold it, rounded down as GDK rounds its own size.
TEST(GtkUnitsTest, OddPlacementsFromTheWindowSystemRoundDown) {
  const TFrameExtents frame = Frame(1, 20, 1, 5);
  struct {
    x11::Placement placed;
    Bounds bounds;
  } cases[] = {
      {{601, 477, 845, 599}, {300, 228, 423, 312, 422, 274}},
      {{0, 0, 2048, 1536}, {-1, -10, 1025, 781, 1024, 743}},
      {{1, 20, 1, 49}, {0, 0, 1, 37, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.placed.x << "," << c.placed.y << " " << c.placed.width
                                      << "x" << c.placed.height);
    EXPECT_EQ(BoundsFromPlacement(c.placed, frame, 25, 2), c.bounds);
  }
}

}  // namespace
