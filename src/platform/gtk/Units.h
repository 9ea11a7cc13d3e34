// SPDX-License-Identifier: GPL-2.0-or-later
// The one rule for units in the GTK backend. The program's pixels are the desktop's logical
// pixels, GTK's own: a window asked for and reported by GTK is in them. The X server counts
// device pixels, logical ones times the desktop's scale: the window system's placements, the
// window manager's frame and the screen's size arrive in those and are converted here, at the
// boundary, and nowhere else.
#pragma once

#include "../common/Native.h"
#include "X11Calls.h"

namespace gtkbackend {

// Device pixels per logical pixel, as GDK scales windows (GDK_SCALE, the desktop's setting).
int DesktopScale();

namespace units {
int ToDevice(int logical, int scale);
// Rounded down, as GDK reckons a window's logical size and position from the server's.
int ToLogical(int device, int scale);

// The frame as the program counts it. The totals across (left + right) and down (top + bottom)
// are rounded up, so outer bounds reckoned from it never hold less than the frame takes and a
// window fitted to an area stays inside it; the left and top sides are rounded up too.
TFrameExtents FrameToLogical(const TFrameExtents& device, int scale);

// Where the window system puts the content (client area and menu bar) of a window whose outer
// bounds start at left, top, in device pixels: the frame's left and top edges are there.
x11::Placement ContentPlacement(int left, int top, int contentWidth, int contentHeight,
                                const TFrameExtents& deviceFrame, int scale);

// The form's bounds from the content's placement: the inverse of ContentPlacement, with the
// outer size reckoned from FrameToLogical as the form model reckons it.
struct Bounds {
  int Left = 0, Top = 0, Width = 0, Height = 0, ClientWidth = 0, ClientHeight = 0;
  bool operator==(const Bounds&) const = default;
};
Bounds BoundsFromPlacement(const x11::Placement& content, const TFrameExtents& deviceFrame,
                           int menuHeight, int scale);
}  // namespace units

}  // namespace gtkbackend
