#include "X11Calls.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace x11 {
namespace {
Display* Dpy() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Errors for windows that went away meanwhile are expected; they must not end the program.
class ErrorTrap {
 public:
  ErrorTrap() { gdk_x11_display_error_trap_push(gdk_display_get_default()); }
  ~ErrorTrap() {
    if (!FPopped) gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  }
  // Waits for the server's answers; true when any request failed.
  bool Failed() {
    FPopped = true;
    return gdk_x11_display_error_trap_pop(gdk_display_get_default()) != 0;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  bool FPopped = false;
};
}  // namespace

unsigned long XidOf(GdkWindow* window) {
  return window != nullptr ? gdk_x11_window_get_xid(window) : 0;
}

bool WindowManagerRunning() {
  Display* dpy = Dpy();
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data);
  const bool running = status == Success && type == XA_WINDOW && count == 1;
  if (data != nullptr) XFree(data);
  return running;
}

void RequestFrameExtents(unsigned long window) {
  Display* dpy = Dpy();
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
  XFlush(dpy);
}

std::optional<Extents> FrameExtents(unsigned long window) {
  Display* dpy = Dpy();
  const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int status = 0;
  {
    ErrorTrap trap;
    status = XGetWindowProperty(dpy, window, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                &count, &after, &data);
  }
  std::optional<Extents> result;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
    // Format-32 properties arrive as longs.
    const long* v = reinterpret_cast<const long*>(data);
    result = Extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                     static_cast<int>(v[3])};
  }
  if (data != nullptr) XFree(data);
  return result;
}

std::optional<Placement> QueryPlacement(unsigned long window) {
  Display* dpy = Dpy();
  ::Window root = 0, child = 0;
  int x = 0, y = 0, rootX = 0, rootY = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ErrorTrap trap;
  const bool ok = XGetGeometry(dpy, window, &root, &x, &y, &width, &height, &border, &depth) &&
                  XTranslateCoordinates(dpy, window, root, 0, 0, &rootX, &rootY, &child);
  if (trap.Failed() || !ok) return std::nullopt;
  return Placement{rootX, rootY, static_cast<int>(width), static_cast<int>(height)};
}

void ScreenSize(int& width, int& height) {
  Screen* screen = DefaultScreenOfDisplay(Dpy());
  width = WidthOfScreen(screen);
  height = HeightOfScreen(screen);
}
}  // namespace x11
