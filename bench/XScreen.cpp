/*
 * Finds a process's window and inspects it through one Xlib connection, opened on construction and
 * closed on destruction. Ok() must hold before any other call, since the queries pass the
 * connection to Xlib unchecked. WindowOf walks the window tree from the root; the id it returns
 * can go to Viewable and ShowsPicture, which ask the server afresh each time.
 */
#include "XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace bench {
namespace {

Display* Of(void* display) { return static_cast<Display*>(display); }

// Windows come and go while we look: a request on one that has gone is no error for us.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Depth first, the window before its children, because a window manager may reparent a client
// below its own frame. A matching but unmapped window does not end the search.
unsigned long Search(Display* display, Window window, Atom pidAtom, pid_t pid) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands back format 32 items as longs, even where a long has 64 bits, so the value is
    // read as one.
    const bool match = format == 32 && count == 1 &&
                       static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    XWindowAttributes attributes{};
    if (match && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable) {
      return window;
    }
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  unsigned long found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && found == 0; ++i)
      found = Search(display, children[i], pidAtom, pid);
    if (children != nullptr) XFree(children);
  }
  return found;
}

}  // namespace

// The handler applies to the whole process; Xlib's default one would exit on the first BadWindow.
XScreen::XScreen() : FDisplay(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreErrors); }

XScreen::~XScreen() {
  if (FDisplay != nullptr) XCloseDisplay(Of(FDisplay));
}

bool XScreen::Viewable(unsigned long window) const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(Of(FDisplay), window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

unsigned long XScreen::WindowOf(pid_t pid) const {
  Display* display = Of(FDisplay);
  return Search(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WM_PID", False),
                pid);
}

bool XScreen::ShowsPicture(unsigned long window, unsigned idle) const {
  Display* display = Of(FDisplay);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
      attributes.width <= 0 || attributes.height <= 0) {
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool picture = false;
  // Every second pixel of every second row is enough: 640x480 takes at most 320 * 240 = 76800
  // reads.
  for (int y = 0; y < image->height && !picture; y += 2) {
    for (int x = 0; x < image->width && !picture; x += 2) {
      const unsigned long p = XGetPixel(image, x, y);
      // A 24-bit true-colour visual, as Xvfb's default: the pixel is 0xRRGGBB.
      const auto rgb = static_cast<unsigned>(p & 0xFFFFFF);
      picture = rgb != 0 && rgb != idle;
    }
  }
  XDestroyImage(image);
  return picture;
}

}  // namespace bench
