// SPDX-License-Identifier: GPL-2.0-or-later
#include "X11Calls.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace x11 {
namespace {
// Asks the X server, over the connection GDK already holds, about windows, their properties and
// the keyboard focus, and sends it a few requests of its own. Property reads go through Property,
// which fetches one typed value under an ErrorTrap, so a window that has gone reads like one
// without the property: false, 0 or nullopt. The one lasting state is the callback
// WatchActiveWindow keeps, called from a filter on the root window. GDK's default display must be
// open, and be an X11 one, before a call that reaches the server.
Display* Dpy() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Errors for windows that went away meanwhile are expected; they must not end the program.
class ErrorTrap {
 public:
  ErrorTrap() { gdk_x11_display_error_trap_push(gdk_display_get_default()); }
  ~ErrorTrap() {
    // Does not wait for the server: GDK drops errors of the requests made since the push even if
    // they arrive later.
    if (!FPopped) gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  }
  // Waits for the server's answers; true when any request failed.
  bool Failed() {
    // Keeps the destructor from popping again. Pushes and pops must pair up, so call Failed at
    // most once per trap.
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

namespace {
// One property of a window, freed with the object.
struct Property {
  // These values stand when the property is not set or the request fails, so check type before
  // reading data.
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  // length counts 32-bit units, which for the format-32 properties read here is the number of
  // items: 4 for the frame's extents, at most 4096 atoms for a list. If the property has another
  // type than wanted, the server names that type and returns no items.
  Property(Display* dpy, unsigned long window, const char* name, Atom wanted, long length) {
    unsigned long after = 0;
    ErrorTrap trap;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, length, False, wanted,
                           &type, &format, &count, &after, &data) != Success)
      type = None;
  }
  ~Property() {
    if (data != nullptr) XFree(data);
  }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
};
}  // namespace

bool WindowManagerRunning() {
  Display* dpy = Dpy();
  const Property check(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
  return check.type == XA_WINDOW && check.count == 1;
}

namespace {
// Whether the atom list property of window holds the atom named name.
bool ListHolds(unsigned long window, const char* list, const char* name) {
  Display* dpy = Dpy();
  const Property p(dpy, window, list, XA_ATOM, 4096);
  // Must come before data is read, which may be null here.
  if (p.type != XA_ATOM || p.format != 32) return false;
  const Atom wanted = XInternAtom(dpy, name, False);
  // Format-32 properties arrive as longs.
  const long* atoms = reinterpret_cast<const long*>(p.data);
  for (unsigned long i = 0; i < p.count; ++i)
    if (static_cast<Atom>(atoms[i]) == wanted) return true;
  return false;
}
}  // namespace

bool WindowManagerSupports(const char* hint) {
  return ListHolds(DefaultRootWindow(Dpy()), "_NET_SUPPORTED", hint);
}

bool WmFullScreen(unsigned long window) {
  return ListHolds(window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
}

bool WmMaximized(unsigned long window) {
  // A window stretched one way only, VERT without HORZ, does not count as maximised.
  return ListHolds(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") &&
         ListHolds(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

namespace {
void (*gActiveChanged)(unsigned long) = nullptr;

// Sees the root's native events before GDK does. Other root properties change too, hence the atom
// comparison; CONTINUE leaves the event to GDK.
GdkFilterReturn OnRootEvent(GdkXEvent* native, GdkEvent*, gpointer) {
  const XEvent* e = static_cast<const XEvent*>(native);
  if (e->type == PropertyNotify && gActiveChanged != nullptr &&
      e->xproperty.atom == XInternAtom(e->xproperty.display, "_NET_ACTIVE_WINDOW", False))
    gActiveChanged(e->xproperty.time);
  return GDK_FILTER_CONTINUE;
}
}  // namespace

void WatchActiveWindow(void (*changed)(unsigned long time)) {
  // The first callback stays. A second filter would report each change twice.
  if (gActiveChanged != nullptr) return;
  gActiveChanged = changed;
  GdkWindow* root = gdk_get_default_root_window();
  // This call replaces the event mask, so the present one is kept by or-ing it in.
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, OnRootEvent, nullptr);
}

unsigned long ActiveWindow() {
  Display* dpy = Dpy();
  const Property p(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
  if (p.type != XA_WINDOW || p.format != 32 || p.count < 1) return 0;
  return static_cast<unsigned long>(*reinterpret_cast<const long*>(p.data));
}

bool HoldsFocus(unsigned long window) {
  Display* dpy = Dpy();
  ::Window focus = 0;
  int revert = 0;
  ErrorTrap trap;
  // The focus may be None or PointerRoot. Neither is a window to climb from, so the loop is
  // skipped and the answer is false.
  XGetInputFocus(dpy, &focus, &revert);
  // Up from the focus to the root: our window or one inside it.
  for (::Window w = focus; w != 0 && w != PointerRoot;) {
    if (w == window) return true;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return false;
    if (children != nullptr) XFree(children);
    // w, already compared, is a direct child of the root, so nothing further up can match.
    if (parent == root) return false;
    w = parent;
  }
  return false;
}

void TakeFocus(unsigned long window, unsigned long time) {
  ErrorTrap trap;
  // The server ignores the request if time is earlier than the last focus change. A window that is
  // not viewable causes an error, which the trap drops.
  XSetInputFocus(Dpy(), window, RevertToParent, time);
  XFlush(Dpy());
}

void RequestFrameExtents(unsigned long window) {
  Display* dpy = Dpy();
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  // Goes to the root with these masks because the window manager listens there; xclient.window
  // names the window meant. Nothing is awaited: the answer appears later as the property
  // FrameExtents reads.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
  XFlush(dpy);
}

std::optional<Extents> FrameExtents(unsigned long window) {
  const Property p(Dpy(), window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (p.type != XA_CARDINAL || p.format != 32 || p.count != 4) return std::nullopt;
  // Format-32 properties arrive as longs.
  const long* v = reinterpret_cast<const long*>(p.data);
  return Extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                 static_cast<int>(v[3])};
}

std::optional<Placement> QueryPlacement(unsigned long window) {
  Display* dpy = Dpy();
  ::Window root = 0, child = 0;
  int x = 0, y = 0, rootX = 0, rootY = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ErrorTrap trap;
  // XGetGeometry's x and y are relative to the parent, perhaps a window manager's frame, so they
  // go unused. Translating the window's own corner gives its root position: at 8, 31 inside a
  // frame at 100, 50 it is 108, 81.
  const bool ok = XGetGeometry(dpy, window, &root, &x, &y, &width, &height, &border, &depth) &&
                  XTranslateCoordinates(dpy, window, root, 0, 0, &rootX, &rootY, &child);
  if (trap.Failed() || !ok) return std::nullopt;
  return Placement{rootX, rootY, static_cast<int>(width), static_cast<int>(height)};
}

void ScreenSize(int& width, int& height) {
  // Read from what Xlib holds for the screen, without a round trip to the server.
  Screen* screen = DefaultScreenOfDisplay(Dpy());
  width = WidthOfScreen(screen);
  height = HeightOfScreen(screen);
}
}  // namespace x11
