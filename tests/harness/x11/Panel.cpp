// SPDX-License-Identifier: GPL-2.0-or-later
// A desktop panel of the tests' own: a dock window along one edge of a monitor that reserves
// its strip (_NET_WM_STRUT and _NET_WM_STRUT_PARTIAL), as every desktop's panel does, painted in
// a colour no video and no window manager shows, so a screenshot tells whether it is covered.
//   xharness_panel THICKNESS [top|bottom|left [X Y WIDTH HEIGHT]]
// The strip lies along that edge (top by default) of the monitor at X, Y of WIDTH x HEIGHT (the
// whole screen by default), whose edge must be the screen's own: struts count from the screen's
// edges. Runs until it is sent SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
volatile sig_atomic_t gEnd = 0;
void End(int) { gEnd = 1; }

// The panel's colour: the tests look for it.
constexpr unsigned long kPanelColour = 0xFF00FF;

void SetCardinals(Display* dpy, Window w, const char* name, const long* values, int count) {
  XChangeProperty(dpy, w, XInternAtom(dpy, name, False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values), count);
}
}  // namespace

int main(int argc, char** argv) {
  const int thickness = argc >= 2 ? std::atoi(argv[1]) : 0;
  const std::string edge = argc >= 3 ? argv[2] : "top";
  if (thickness <= 0 || (argc != 2 && argc != 3 && argc != 7) ||
      (edge != "top" && edge != "bottom" && edge != "left")) {
    std::fprintf(stderr, "usage: %s THICKNESS [top|bottom|left [X Y WIDTH HEIGHT]]\n", argv[0]);
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "panel: no display\n");
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = End;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  const int screen = DefaultScreen(dpy);
  const long screenWidth = DisplayWidth(dpy, screen), screenHeight = DisplayHeight(dpy, screen);
  long mx = 0, my = 0, mw = screenWidth, mh = screenHeight;
  if (argc == 7) {
    mx = std::atol(argv[3]);
    my = std::atol(argv[4]);
    mw = std::atol(argv[5]);
    mh = std::atol(argv[6]);
  }
  // The strip, and the struts: left, right, top, bottom, then the start and end of each.
  long x = mx, y = my, width = mw, height = mh;
  long strut[4] = {0, 0, 0, 0};
  long partial[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (edge == "top") {
    height = thickness;
    strut[2] = partial[2] = my + thickness;
    partial[8] = mx;
    partial[9] = mx + mw - 1;
  } else if (edge == "bottom") {
    y = my + mh - thickness;
    height = thickness;
    strut[3] = partial[3] = screenHeight - y;
    partial[10] = mx;
    partial[11] = mx + mw - 1;
  } else {
    width = thickness;
    strut[0] = partial[0] = mx + thickness;
    partial[4] = my;
    partial[5] = my + mh - 1;
  }
  const Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), static_cast<int>(x),
                                       static_cast<int>(y), static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, kPanelColour);
  XStoreName(dpy, w, "vidorra-test-panel");
  const Atom dock = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
  SetCardinals(dpy, w, "_NET_WM_STRUT", strut, 4);
  SetCardinals(dpy, w, "_NET_WM_STRUT_PARTIAL", partial, 12);
  const long desktop = 0xFFFFFFFF;  // on every workspace
  SetCardinals(dpy, w, "_NET_WM_DESKTOP", &desktop, 1);
  // A panel never takes the keyboard.
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(dpy, w, &hints);
  XSizeHints size{};
  size.flags = PPosition | PSize | PMinSize | PMaxSize;
  size.x = static_cast<int>(x);
  size.y = static_cast<int>(y);
  size.width = size.min_width = size.max_width = static_cast<int>(width);
  size.height = size.min_height = size.max_height = static_cast<int>(height);
  XSetWMNormalHints(dpy, w, &size);
  XMapWindow(dpy, w);
  XFlush(dpy);

  pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
  while (gEnd == 0) {
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
    }
    if (poll(&fd, 1, 200) < 0 && gEnd == 0) continue;
    if ((fd.revents & (POLLHUP | POLLERR)) != 0) break;
  }
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
  return 0;
}
