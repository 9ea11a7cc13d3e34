// The benchmarks' view of the X server, through a connection of their own. Xlib stays apart from
// the layer's headers: both name a Screen.
#pragma once

#include <sys/types.h>

namespace bench {

class XScreen {
 public:
  XScreen();
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;
  bool Ok() const { return FDisplay != nullptr; }

  bool Viewable(unsigned long window) const;
  // A viewable window that carries the process's _NET_WM_PID, or 0.
  unsigned long WindowOf(pid_t pid) const;
  // Whether the window shows any pixel that is neither black nor idle (0xRRGGBB): the first
  // picture of a video.
  bool ShowsPicture(unsigned long window, unsigned idle) const;

 private:
  void* FDisplay = nullptr;
};

}  // namespace bench
