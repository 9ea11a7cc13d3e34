// SPDX-License-Identifier: GPL-2.0-or-later
// The X server calls GTK does not offer. Xlib's names (Screen, Window, Bool) clash with the
// layer's, so only X11Calls.cpp includes Xlib; this header has none of them.
#pragma once

#include <gdk/gdk.h>

#include <optional>

namespace x11 {
// The X window behind a GdkWindow (0 for none).
unsigned long XidOf(GdkWindow* window);

bool WindowManagerRunning();
// Whether the window manager lists the hint (an atom name) in _NET_SUPPORTED.
bool WindowManagerSupports(const char* hint);
// Asks the window manager to set _NET_FRAME_EXTENTS on a window not yet mapped.
void RequestFrameExtents(unsigned long window);

struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<Extents> FrameExtents(unsigned long window);
// Whether the window's _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN, whoever set it.
bool WmFullScreen(unsigned long window);
// Whether it holds both of _NET_WM_STATE_MAXIMIZED_VERT and _HORZ.
bool WmMaximized(unsigned long window);

// Calls changed with the server's time whenever the window manager names another active
// window (_NET_ACTIVE_WINDOW on the root). Once per program.
void WatchActiveWindow(void (*changed)(unsigned long time));
// The window the window manager names active, 0 for none.
unsigned long ActiveWindow();
// Whether the keyboard focus is on window or inside it.
bool HoldsFocus(unsigned long window);
// Gives window the keyboard focus as of time, as a window manager does.
void TakeFocus(unsigned long window, unsigned long time);

// A window's origin in root coordinates and its size, as the server has them now.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Placement&) const = default;
};
std::optional<Placement> QueryPlacement(unsigned long window);

// The default screen's size.
void ScreenSize(int& width, int& height);
}  // namespace x11
