// What the GTK soak asks the X server, through a connection of its own. Xlib stays apart from the
// layer's headers: both name a Screen.
#pragma once

// An Xlib connection to $DISPLAY, closed with the object; Ok() is false when there is none.
class XConnection {
 public:
  XConnection();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  bool Ok() const { return FDisplay != nullptr; }

  // Mapped, and so are all the windows that hold it.
  bool Viewable(unsigned long window) const;
  // The number of windows directly inside window; 0 when the window cannot be asked.
  unsigned ChildWindowCount(unsigned long window) const;

 private:
  void* FDisplay = nullptr;
};
