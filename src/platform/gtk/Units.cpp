// SPDX-License-Identifier: GPL-2.0-or-later
#include "Units.h"

#include <gdk/gdk.h>

#include <algorithm>

namespace gtkbackend {

// Never below 1, so the result can be used as a divisor; 1 also stands in when there is no display
// or no monitor.
int DesktopScale() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return 1;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display may have no primary monitor set; its first one serves then.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  // On X11 GDK scales every window alike, so any monitor tells it.
  return monitor != nullptr ? std::max(gdk_monitor_get_scale_factor(monitor), 1) : 1;
}

namespace units {

int ToDevice(int logical, int scale) { return logical * scale; }

int ToLogical(int device, int scale) {
  // Toward minus infinity also for positions left of or above the screen.
  const int quotient = device / scale;
  // C++ division truncates toward zero, so a negative remainder takes one more off: -3 at scale 2
  // gives -2, not -1.
  return device % scale < 0 ? quotient - 1 : quotient;
}

namespace {
// Negating around the floor makes a ceiling: 5 at scale 2 goes -5, -3, 3.
int RoundedUp(int device, int scale) { return -ToLogical(-device, scale); }
}  // namespace

TFrameExtents FrameToLogical(const TFrameExtents& device, int scale) {
  TFrameExtents e;
  e.Left = RoundedUp(device.Left, scale);
  e.Top = RoundedUp(device.Top, scale);
  // Rounds the sum of both sides, not each alone, so the total grows by less than one unit: 3 and
  // 3 at scale 2 give 2 and 1, not 2 and 2.
  e.Right = std::max(RoundedUp(device.Left + device.Right, scale) - e.Left, 0);
  e.Bottom = std::max(RoundedUp(device.Top + device.Bottom, scale) - e.Top, 0);
  e.MenuBar = device.MenuBar;  // GTK's own height, logical already
  return e;
}

x11::Placement ContentPlacement(int left, int top, int contentWidth, int contentHeight,
                                const TFrameExtents& deviceFrame, int scale) {
  return x11::Placement{ToDevice(left, scale) + deviceFrame.Left,
                        ToDevice(top, scale) + deviceFrame.Top, ToDevice(contentWidth, scale),
                        ToDevice(contentHeight, scale)};
}

Bounds BoundsFromPlacement(const x11::Placement& content, const TFrameExtents& deviceFrame,
                           int menuHeight, int scale) {
  const TFrameExtents f = FrameToLogical(deviceFrame, scale);
  Bounds b;
  // The frame comes off in device pixels, before rounding, which exactly undoes ContentPlacement:
  // left 10, frame 5, scale 2 gives 25, and back (25 - 5) / 2 = 10.
  b.Left = ToLogical(content.x - deviceFrame.Left, scale);
  b.Top = ToLogical(content.y - deviceFrame.Top, scale);
  b.ClientWidth = ToLogical(content.width, scale);
  const int contentHeight = ToLogical(content.height, scale);
  // The menu bar lies inside the content, so only the client height loses it; Height below keeps
  // it.
  b.ClientHeight = std::max(contentHeight - menuHeight, 0);
  b.Width = b.ClientWidth + f.Left + f.Right;
  b.Height = contentHeight + f.Top + f.Bottom;
  return b;
}

}  // namespace units
}  // namespace gtkbackend
