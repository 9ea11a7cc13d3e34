// SPDX-License-Identifier: GPL-2.0-or-later
// A desktop panel of the tests' own: a dock window across the top of the screen that reserves
// its strip (_NET_WM_STRUT and _NET_WM_STRUT_PARTIAL), as every desktop's panel does, painted in
// a colour no video and no window manager shows, so a screenshot tells whether it is covered.
//   xharness_panel HEIGHT   runs until it is sent SIGTERM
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
  const int height = argc == 2 ? std::atoi(argv[1]) : 0;
  if (height <= 0) {
    std::fprintf(stderr, "usage: %s HEIGHT\n", argv[0]);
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
  const int width = DisplayWidth(dpy, screen);
  const Window w =
      XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, width, height, 0, 0, kPanelColour);
  XStoreName(dpy, w, "vidorra-test-panel");
  const Atom dock = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
  const long strut[4] = {0, 0, height, 0};
  SetCardinals(dpy, w, "_NET_WM_STRUT", strut, 4);
  // left, right, top, bottom, then the start and end of each: the top strip spans the width.
  const long partial[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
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
  size.x = 0;
  size.y = 0;
  size.width = size.min_width = size.max_width = width;
  size.height = size.min_height = size.max_height = height;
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
