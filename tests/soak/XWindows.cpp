/*
 * Queries X windows by id over one Xlib connection, which the constructor opens and the destructor
 * closes; it is kept as void* so that the header names no Xlib type. The queries use it unchecked,
 * so Ok() must hold first.
 */
#include "XWindows.h"

#include <X11/Xlib.h>

namespace {
Display* Of(void* display) { return static_cast<Display*>(display); }
}  // namespace

XConnection::XConnection() : FDisplay(XOpenDisplay(nullptr)) {}

XConnection::~XConnection() {
  if (FDisplay != nullptr) XCloseDisplay(Of(FDisplay));
}

bool XConnection::Viewable(unsigned long window) const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(Of(FDisplay), window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

unsigned XConnection::ChildWindowCount(unsigned long window) const {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(Of(FDisplay), window, &root, &parent, &children, &count)) return 0;
  // Xlib allocates the list; only its length is wanted.
  if (children != nullptr) XFree(children);
  return count;
}
