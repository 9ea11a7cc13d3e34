// SPDX-License-Identifier: GPL-2.0-or-later
// Drives real windows on an X server for tests: starts programs, finds their windows, presses
// keys and drags the pointer through XTest, reads geometry and properties, grabs pixels.
// Xlib only, so it can watch a program of any toolkit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xdriver {

using XWindow = unsigned long;
using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
std::string ToString(const Rect& r);
bool Inside(const Rect& inner, const Rect& outer);

// What tests/harness/x11/desktop.sh set up: its monitors, the primary first (none outside it), the
// panel's strip (empty without one), and a monitor less that strip where the strip lies on it.
std::vector<Rect> SessionMonitors();
Rect SessionPanel();
Rect LessThePanel(const Rect& monitor);

struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A screen area read from the server.
class Image {
 public:
  Image(int width, int height, std::vector<Rgb> pixels);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  Rgb At(int x, int y) const;
  // The share of pixels in the area exactly of colour c, 0..1.
  double Share(const Rgb& c) const;
  // PNG through ImageMagick's convert when it is installed, else a PPM beside the name.
  // Returns the file written, empty on failure.
  std::string Save(const std::string& pngPath) const;

 private:
  int FWidth, FHeight;
  std::vector<Rgb> FPixels;
};

// A program started by Launch; ended (TERM, then KILL) when the object goes.
class Process {
 public:
  Process() = default;
  explicit Process(pid_t pid) : FPid(pid) {}
  ~Process();
  Process(Process&& other) noexcept : FPid(other.FPid), FStatus(other.FStatus) { other.FPid = 0; }
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return FPid; }
  bool Running();
  // Waits up to timeout for the end; the exit status (as waitpid gives it) if it ended.
  std::optional<int> Wait(Clock::duration timeout);
  void Terminate();

 private:
  pid_t FPid = 0;
  std::optional<int> FStatus;
};

// Starts path with args; env entries are added to (or replace) this process's environment.
// Standard output and error go to outputPath when it is given.
Process Launch(const std::string& path, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {},
               const std::string& outputPath = {});

// Runs pump (e.g. the program's own message handling when it is in this process) and checks
// the condition until it holds or the timeout runs out.
bool WaitFor(const std::function<bool()>& condition, Clock::duration timeout,
             const std::function<void()>& pump = {});

class Driver {
 public:
  // Opens the display named (or $DISPLAY); throws std::runtime_error when there is none.
  explicit Driver(const std::string& displayName = {});
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Managed top-level client windows (WM_STATE set), found within the timeout; 0 if none.
  XWindow FindWindowByTitle(const std::string& title, Clock::duration timeout,
                            const std::function<void()>& pump = {});
  XWindow FindWindowByPid(pid_t pid, Clock::duration timeout,
                          const std::function<void()>& pump = {});
  // The managed top-level client window that holds window (itself if it is one); 0 if none.
  XWindow ToplevelOf(XWindow window);

  std::string Title(XWindow window);
  std::vector<std::string> WmState(XWindow window);
  bool HasWmState(XWindow window, const std::string& state);
  std::optional<FrameExtents> Frame(XWindow window);
  // Whether the window manager draws a frame (its _NET_FRAME_EXTENTS are not all zero).
  bool Decorated(XWindow window);
  // The window's own area in root coordinates.
  Rect ClientGeometry(XWindow window);
  // The area including the window manager's frame.
  Rect OuterGeometry(XWindow window);
  // The window's parent, 0 for the root or on failure.
  XWindow Parent(XWindow window);
  // The windows directly inside window; none when it cannot be asked.
  std::vector<XWindow> Children(XWindow window);
  bool Exists(XWindow window);
  bool Viewable(XWindow window);
  XWindow ActiveWindow();
  // The managed windows, bottom to top, as the window manager stacks them.
  std::vector<XWindow> Stacking();
  // Asks the window manager to activate the window and waits until it is active.
  bool Activate(XWindow window, Clock::duration timeout, const std::function<void()>& pump = {});
  Rect ScreenSize();
  // Asks the window manager to close the window, as its close button does.
  void RequestClose(XWindow window);
  // Asks the window manager to add or remove a _NET_WM_STATE_* state, as a pager or the window
  // manager's own rules do; two at once with second (maximised is _VERT and _HORZ).
  void ChangeState(XWindow window, bool add, const std::string& state,
                   const std::string& second = {});

  // "ctrl+o", "F11", "alt+F4", "shift+ctrl+Escape": modifiers, then an X key name.
  void Press(const std::string& combo);
  // Types text (ASCII); '\n' presses Return.
  void Type(const std::string& text);
  void MovePointer(int x, int y);
  // A left-button click at (x, y).
  void Click(int x, int y);
  // Left-button drag in steps from (x0, y0) to (x1, y1).
  void Drag(int x0, int y0, int x1, int y1, int steps = 20);
  // Drags the frame's bottom-right corner by (dx, dy).
  void DragBottomRightCorner(XWindow window, int dx, int dy);

  Image Grab(const Rect& area);
  // Whether the root window's pixels can be read: not on a rootless Xwayland.
  bool RootReadable();
  // A window's own pixels, where the root's cannot be read.
  Image GrabWindow(XWindow window);
  // Whether the window shows any pixel, of every second one in each direction, that is neither
  // black nor idle: the first picture of a video. False while it is not viewable.
  bool ShowsPicture(XWindow window, const Rgb& idle);
  std::string Screenshot(const std::string& pngPath);

  // Waits until the server has handled every request sent so far.
  void Sync();
  void* NativeDisplay() const { return FDisplay; }

 private:
  XWindow FindClient(const std::function<bool(XWindow)>& match, Clock::duration timeout,
                     const std::function<void()>& pump);
  void KeyEvent(unsigned keycode, bool down);
  unsigned KeycodeFor(unsigned long keysym, bool& shifted);
  Image GrabFrom(XWindow drawable, const Rect& area);
  void* FDisplay = nullptr;
};

}  // namespace xdriver
