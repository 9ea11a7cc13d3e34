#include "ChildWindows.h"

#include <X11/Xlib.h>

unsigned ChildWindowCount(void* display, unsigned long window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(static_cast<Display*>(display), window, &root, &parent, &children, &count)) {
    return 0;
  }
  if (children != nullptr) XFree(children);
  return count;
}
