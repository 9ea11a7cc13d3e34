// SPDX-License-Identifier: GPL-2.0-or-later
#include "XDriver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "TestSupport.h"

// Drives an X11 desktop from outside for tests: it starts programs, finds their windows, sends
// keys and pointer events through XTEST, asks the window manager for changes and reads pixels
// back. The driver's methods share one display connection, and constructing it installs a
// process-wide error handler, so a request on a vanished window shows up as a failed return value
// that the helpers turn into empty results. Waits poll a condition until a deadline, since window
// managers and programs answer in their own time. Window lookups walk the tree for managed
// clients, and geometry is reported in root coordinates, which pointer events and root grabs take
// directly.
extern char** environ;

namespace xdriver {
namespace {
Display* D(void* display) { return static_cast<Display*>(display); }

// One window property, freed with the object.
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~Property() {
    if (data != nullptr) XFree(data);
  }
  Property() = default;
  // A copy would free the same Xlib buffer a second time, so an object stays with the one buffer
  // it received.
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
};

// Windows can vanish between two requests; such errors are expected, not fatal.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// True means the property exists, not that it has the wanted type: on a type mismatch Xlib reports
// the actual type with a count of 0. Callers therefore check count or format before they read
// data. The length limit is in 32-bit units, so 1 << 20 allows 4 MiB. Items of format 32 arrive as
// C longs, eight bytes each on 64-bit systems, which is why callers cast data to long, Atom or
// XWindow.
bool GetProperty(Display* dpy, XWindow window, const char* name, Atom type, Property& p) {
  unsigned long after = 0;
  return XGetWindowProperty(dpy, window, XInternAtom(dpy, name, False), 0, 1 << 20, False, type,
                            &p.type, &p.format, &p.count, &after, &p.data) == Success &&
         p.type != None;
}

// Xlib lists children from the bottom of the stack to the top. A window that is gone gives an
// empty list.
std::vector<XWindow> Children(Display* dpy, XWindow window) {
  XWindow root = 0, parent = 0;
  XWindow* children = nullptr;
  unsigned count = 0;
  std::vector<XWindow> result;
  if (XQueryTree(dpy, window, &root, &parent, &children, &count) != 0) {
    result.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return result;
}

// Window managers put WM_STATE on the windows they manage, so its mere presence, whatever its
// type, tells a client from a frame or a menu.
bool IsClient(Display* dpy, XWindow window) {
  Property p;
  return GetProperty(dpy, window, "WM_STATE", AnyPropertyType, p);
}

// Managed client windows below window, depth first.
void Clients(Display* dpy, XWindow window, std::vector<XWindow>& out) {
  // The search stops at a client, so windows nested inside an application are not listed. Anything
  // else, such as a window manager's frame, is searched further down.
  for (XWindow child : Children(dpy, window)) {
    if (IsClient(dpy, child))
      out.push_back(child);
    else
      Clients(dpy, child, out);
  }
}

int ChannelShift(unsigned long mask) {
  int shift = 0;
  // The test for zero keeps an empty mask from looping for ever. A mask of 0xFF00 gives 8.
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Scales a channel of any depth to 0..255. In a 16-bit visual with red mask 0xF800, a raw 31
// becomes 31 * 255 / 31 = 255 and a raw 16 becomes 131, so colours compare alike across depths.
int Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> ChannelShift(mask);
  const unsigned long max = mask >> ChannelShift(mask);
  return static_cast<int>(value * 255 / max);
}

bool ProgramInPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  // Empty PATH entries, which a shell would read as the current directory, are skipped.
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs a program with arguments, no shell; true when it exited with 0.
bool RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The cast only satisfies the char* signature; the strings in args must outlive the call, and
  // they do, as it waits for the program below.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // Waits without a limit, which also reaps the child. A death by signal counts as failure, as
  // does a non-zero exit.
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

std::string ToString(const Rect& r) {
  std::ostringstream out;
  out << r.x << "," << r.y << " " << r.width << "x" << r.height;
  return out.str();
}

// Shared edges count as inside, so a panel flush with its monitor's border passes.
bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::vector<Rect> SessionMonitors() {
  std::vector<Rect> monitors;
  const char* list = std::getenv("VIDORRA_TEST_MONITORS");
  std::istringstream words(list != nullptr ? list : "");
  // WIDTHxHEIGHT+X+Y each.
  for (std::string word; words >> word;) {
    Rect r;
    char x = 0, plus1 = 0, plus2 = 0;
    // The char reads swallow the separators: "1280x720+1920+0" gives width 1280, height 720, x
    // 1920, y 0. The separators themselves are not compared with anything.
    std::istringstream(word) >> r.width >> x >> r.height >> plus1 >> r.x >> plus2 >> r.y;
    monitors.push_back(r);
  }
  return monitors;
}

Rect SessionPanel() {
  Rect strip;
  if (const char* panel = std::getenv("VIDORRA_TEST_PANEL_RECT"))
    std::istringstream(panel) >> strip.x >> strip.y >> strip.width >> strip.height;
  return strip;
}

// The part of a monitor that a panel leaves free. For a 1920x1080 monitor at 0,0, a 1920x30 strip
// at the top leaves 0,30 1920x1050, the same strip at the bottom leaves 0,0 1920x1050, and a
// 30x1080 strip on the left leaves 30,0 1890x1080.
Rect LessThePanel(const Rect& monitor) {
  const Rect strip = SessionPanel();
  // Without a panel, or with one on another monitor, the whole monitor is free.
  if (strip.width == 0 || !Inside(strip, monitor)) return monitor;
  Rect area = monitor;
  if (strip.width == monitor.width && strip.y == monitor.y) {
    area.y += strip.height;
    area.height -= strip.height;
  } else if (strip.width == monitor.width) {
    area.height -= strip.height;
  } else {
    // A strip narrower than the monitor is taken to stand on the left, the only upright edge the
    // panel program offers.
    area.x += strip.width;
    area.width -= strip.width;
  }
  return area;
}

Image::Image(int width, int height, std::vector<Rgb> pixels)
    : FWidth(width), FHeight(height), FPixels(std::move(pixels)) {}

Rgb Image::At(int x, int y) const {
  // The check comes first because an x beyond the width would otherwise quietly read a pixel of
  // the next row.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) throw std::out_of_range("pixel outside");
  // Pixels lie row by row from the top. The cast makes the multiplication run in size_t rather
  // than int.
  return FPixels[static_cast<std::size_t>(y) * FWidth + x];
}

double Image::Share(const Rgb& c) const {
  // An empty image has no share of any colour, and the division below would be by zero.
  if (FPixels.empty()) return 0;
  std::size_t n = 0;
  for (const Rgb& p : FPixels)
    if (p == c) ++n;
  return static_cast<double>(n) / static_cast<double>(FPixels.size());
}

// Writes a plain PPM first, which needs no library, then has "convert" make the PNG when that
// program is installed. The return value names the file that was left: "shot.png" after a
// conversion, "shot.ppm" without one, and an empty string when the PPM could not be written.
std::string Image::Save(const std::string& pngPath) const {
  std::string ppm = pngPath;
  if (ppm.size() > 4 && ppm.compare(ppm.size() - 4, 4, ".png") == 0) ppm.resize(ppm.size() - 4);
  ppm += ".ppm";
  {
    // The block closes the stream, so its buffer is on disk before convert opens the file.
    std::ofstream out(ppm, std::ios::binary);
    if (!out) return {};
    out << "P6\n" << FWidth << " " << FHeight << "\n255\n";
    for (const Rgb& p : FPixels) {
      const char bytes[3] = {static_cast<char>(p.r), static_cast<char>(p.g),
                             static_cast<char>(p.b)};
      out.write(bytes, 3);
    }
    if (!out) return {};
  }
  if (ProgramInPath("convert") && RunQuietly({"convert", ppm, pngPath})) {
    std::remove(ppm.c_str());
    return pngPath;
  }
  return ppm;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The process held so far is ended before its pid is overwritten; otherwise nothing would be
    // left to stop or reap it.
    Terminate();
    FPid = other.FPid;
    FStatus = other.FStatus;
    // With its pid at 0 the source no longer owns the child, so its destructor sends no signal.
    other.FPid = 0;
  }
  return *this;
}

Process::~Process() { Terminate(); }

// A zero timeout makes Wait look once without sleeping. If the child has ended, this call also
// reaps it and keeps its status.
bool Process::Running() { return FPid > 0 && !Wait(Clock::duration::zero()); }

// Gives the raw wait status, to be taken apart with WIFEXITED and its kin, not a plain exit code.
// An empty result means either that the time ran out or that there is no process.
std::optional<int> Process::Wait(Clock::duration timeout) {
  // A child can be reaped only once, so the status is kept and later calls return it without
  // asking the system again.
  if (FStatus) return FStatus;
  if (FPid <= 0) return std::nullopt;
  const auto end = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(FPid, &status, WNOHANG);
    if (done == FPid) {
      FStatus = status;
      return FStatus;
    }
    if (done < 0) {
      // waitpid has no such child to report, for instance because it was reaped elsewhere. Storing
      // -1 ends further polling.
      FStatus = -1;
      return FStatus;
    }
    // The deadline is tested after the child, so even a timeout of zero gets one real look.
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Process::Terminate() {
  // Once a status is known the pid has been given back to the system and may belong to another
  // process, so no signal may go to it.
  if (FPid <= 0 || FStatus) return;
  kill(FPid, SIGTERM);
  if (!Wait(std::chrono::seconds(5))) {
    kill(FPid, SIGKILL);
    // SIGKILL cannot be caught, but the child stays a zombie until it is waited for.
    Wait(std::chrono::seconds(5));
  }
}

// Starts path as given, without a PATH search, and lets env override the inherited environment.
// With an outputPath, stdout and stderr both go to that file, which is emptied first.
Process Launch(const std::string& path, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::string& outputPath) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // An inherited entry that env also sets is dropped, because with two entries of one name
    // getenv commonly finds the first, which would be the old value.
    if (env.find(name) == env.end()) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  // The pointers reach into the strings, so environment must not grow or change from here until
  // the spawn; the same holds for argStrings below.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Duplicating the descriptor instead of opening the file twice gives both streams one file
    // offset, so neither overwrites the other's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number rather than setting errno.
  if (error != 0) throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
  return Process(pid);
}

bool WaitFor(const std::function<bool()>& condition, Clock::duration timeout,
             const std::function<void()>& pump) {
  // The cast drops fractions of a millisecond, so a timeout under 1 ms becomes 0.
  return testsupport::WaitUntil(
      condition, std::chrono::duration_cast<std::chrono::milliseconds>(timeout), pump);
}

Driver::Driver(const std::string& displayName) {
  // A null name makes Xlib take the display from the DISPLAY variable.
  FDisplay = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (FDisplay == nullptr) throw std::runtime_error("cannot open the X display");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(D(FDisplay), &event, &error, &major, &minor)) {
    // A destructor does not run for an object whose constructor throws, so the connection is
    // closed here by hand.
    XCloseDisplay(D(FDisplay));
    throw std::runtime_error("the X server has no XTEST extension");
  }
  // Xlib's default handler ends the program on any protocol error. The handler belongs to the
  // whole process, not to this connection.
  XSetErrorHandler(IgnoreErrors);
}

Driver::~Driver() { XCloseDisplay(D(FDisplay)); }

// XSync returns once the server has handled the requests sent so far; it does not mean that other
// programs have reacted to them.
void Driver::Sync() { XSync(D(FDisplay), False); }

// Repeats the whole walk on each poll, as windows come and go meanwhile, and takes the first
// client that matches. The result stays 0 when the time runs out.
XWindow Driver::FindClient(const std::function<bool(XWindow)>& match, Clock::duration timeout,
                           const std::function<void()>& pump) {
  XWindow found = 0;
  WaitFor(
      [&] {
        std::vector<XWindow> clients;
        Clients(D(FDisplay), DefaultRootWindow(D(FDisplay)), clients);
        for (XWindow w : clients)
          if (match(w)) {
            found = w;
            return true;
          }
        return false;
      },
      timeout, pump);
  return found;
}

XWindow Driver::FindWindowByTitle(const std::string& title, Clock::duration timeout,
                                  const std::function<void()>& pump) {
  return FindClient([&](XWindow w) { return Title(w) == title; }, timeout, pump);
}

XWindow Driver::FindWindowByPid(pid_t pid, Clock::duration timeout,
                                const std::function<void()>& pump) {
  return FindClient(
      [&](XWindow w) {
        Property p;
        // A count of exactly 1 also rules out a property of another type, which comes back with a
        // count of 0.
        return GetProperty(D(FDisplay), w, "_NET_WM_PID", XA_CARDINAL, p) && p.count == 1 &&
               static_cast<pid_t>(*reinterpret_cast<const long*>(p.data)) == pid;
      },
      timeout, pump);
}

// Climbs from the window itself until it meets a managed client. Parent gives 0 just below the
// root, which ends the loop, so a menu that no window manager handles yields 0.
XWindow Driver::ToplevelOf(XWindow window) {
  for (XWindow w = window; w != 0; w = Parent(w))
    if (IsClient(D(FDisplay), w)) return w;
  return 0;
}

std::string Driver::Title(XWindow window) {
  Property p;
  if (GetProperty(D(FDisplay), window, "_NET_WM_NAME",
                  XInternAtom(D(FDisplay), "UTF8_STRING", False), p) &&
      p.format == 8)
    return std::string(reinterpret_cast<const char*>(p.data), p.count);
  // A second object is needed: filling the first again would overwrite its data pointer and leak
  // the buffer.
  Property legacy;
  if (GetProperty(D(FDisplay), window, "WM_NAME", AnyPropertyType, legacy) && legacy.format == 8)
    return std::string(reinterpret_cast<const char*>(legacy.data), legacy.count);
  return {};
}

std::vector<std::string> Driver::WmState(XWindow window) {
  std::vector<std::string> states;
  Property p;
  if (GetProperty(D(FDisplay), window, "_NET_WM_STATE", XA_ATOM, p) && p.format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(p.data);
    for (unsigned long i = 0; i < p.count; ++i) {
      // Turning an atom into its name may take a round trip to the server, and gives null when the
      // request fails.
      char* name = XGetAtomName(D(FDisplay), atoms[i]);
      if (name != nullptr) {
        states.emplace_back(name);
        XFree(name);
      }
    }
  }
  return states;
}

bool Driver::HasWmState(XWindow window, const std::string& state) {
  for (const std::string& s : WmState(window))
    if (s == state) return true;
  return false;
}

std::optional<FrameExtents> Driver::Frame(XWindow window) {
  Property p;
  // The four values are left, right, top and bottom, in that order. An empty result means the
  // window carries no usable extents, unlike extents that are all zero.
  if (!GetProperty(D(FDisplay), window, "_NET_FRAME_EXTENTS", XA_CARDINAL, p) || p.count != 4)
    return std::nullopt;
  const long* v = reinterpret_cast<const long*>(p.data);
  return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                      static_cast<int>(v[3])};
}

bool Driver::Decorated(XWindow window) {
  const auto f = Frame(window);
  // A window manager may announce extents of zero for a window it leaves bare, so the property
  // alone does not prove a border.
  return f && (f->left != 0 || f->right != 0 || f->top != 0 || f->bottom != 0);
}

Rect Driver::ClientGeometry(XWindow window) {
  XWindow root = 0, child = 0;
  int x = 0, y = 0, rx = 0, ry = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(D(FDisplay), window, &root, &x, &y, &w, &h, &border, &depth)) return {};
  // XGetGeometry counts from the parent, which is often the window manager's frame. Translating
  // the window's own 0,0 gives its place on the screen: a client at 1,24 in a borderless frame at
  // 100,100 comes out at 101,124.
  XTranslateCoordinates(D(FDisplay), window, root, 0, 0, &rx, &ry, &child);
  return Rect{rx, ry, static_cast<int>(w), static_cast<int>(h)};
}

// Adds the frame to the client area. A client at 101,124 of 800x600 with extents 1, 1, 24, 1 gives
// 100,100 802x625. Without extents the two rectangles are equal.
Rect Driver::OuterGeometry(XWindow window) {
  Rect r = ClientGeometry(window);
  const FrameExtents f = Frame(window).value_or(FrameExtents{});
  return Rect{r.x - f.left, r.y - f.top, r.width + f.left + f.right, r.height + f.top + f.bottom};
}

XWindow Driver::Parent(XWindow window) {
  XWindow root = 0, parent = 0;
  XWindow* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(D(FDisplay), window, &root, &parent, &children, &count) == 0) return 0;
  if (children != nullptr) XFree(children);
  // The root counts as no parent, so climbing loops end there. Asked about the root itself, the
  // server names no parent, which is also 0.
  return parent == root ? 0 : parent;
}

std::vector<XWindow> Driver::Children(XWindow window) {
  return xdriver::Children(D(FDisplay), window);
}

bool Driver::Exists(XWindow window) {
  XWindowAttributes a;
  return XGetWindowAttributes(D(FDisplay), window, &a) != 0;
}

bool Driver::Viewable(XWindow window) {
  XWindowAttributes a;
  // IsViewable also requires every ancestor to be mapped, so a mapped window inside a hidden frame
  // is not viewable.
  return XGetWindowAttributes(D(FDisplay), window, &a) != 0 && a.map_state == IsViewable;
}

XWindow Driver::ActiveWindow() {
  Property p;
  if (GetProperty(D(FDisplay), DefaultRootWindow(D(FDisplay)), "_NET_ACTIVE_WINDOW", XA_WINDOW,
                  p) &&
      p.count >= 1)  // xfwm4 adds a second window
    return *reinterpret_cast<const XWindow*>(p.data);
  return 0;
}

// The managed windows from bottom to top, as the window manager publishes them; the last one is
// uppermost.
std::vector<XWindow> Driver::Stacking() {
  Property p;
  if (!GetProperty(D(FDisplay), DefaultRootWindow(D(FDisplay)), "_NET_CLIENT_LIST_STACKING",
                   XA_WINDOW, p) ||
      p.format != 32)
    return {};
  const auto* windows = reinterpret_cast<const XWindow*>(p.data);
  return std::vector<XWindow>(windows, windows + p.count);
}

namespace {
// A request about window to the window manager, as a pager sends it.
void SendToWindowManager(Display* dpy, XWindow window, const char* type,
                         std::initializer_list<long> data) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(dpy, type, False);
  e.xclient.format = 32;
  int i = 0;
  // A client message holds five longs, so data may have at most five values; those not given stay
  // 0 from the initialiser.
  for (const long value : data) e.xclient.data.l[i++] = value;
  // Such requests go to the root window with these two masks, which is how the window manager,
  // holding the redirect on the root, receives them.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XFlush(dpy);
}
}  // namespace

bool Driver::Activate(XWindow window, Clock::duration timeout, const std::function<void()>& pump) {
  // From a pager (2): the window manager obeys at once.
  SendToWindowManager(D(FDisplay), window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
  // The request goes out once, and success is judged by the active window the window manager then
  // announces.
  return WaitFor([&] { return ActiveWindow() == window; }, timeout, pump);
}

void Driver::ChangeState(XWindow window, bool add, const std::string& state,
                         const std::string& second) {
  Display* dpy = D(FDisplay);
  const long other =
      second.empty() ? 0 : static_cast<long>(XInternAtom(dpy, second.c_str(), False));
  // The first value is the action, 1 to add and 0 to remove. Two states can travel in one message,
  // so that both halves of a maximised state change together. Nothing waits here for the result.
  SendToWindowManager(
      dpy, window, "_NET_WM_STATE",
      {add ? 1 : 0, static_cast<long>(XInternAtom(dpy, state.c_str(), False)), other, 2});
}

void Driver::RequestClose(XWindow window) {
  // The time comes before the source here, the reverse of the order in Activate's message. The
  // window manager passes the wish on, so the window may still be open when this returns.
  SendToWindowManager(D(FDisplay), window, "_NET_CLOSE_WINDOW", {CurrentTime, 2});
}

Rect Driver::ScreenSize() {
  Screen* s = DefaultScreenOfDisplay(D(FDisplay));
  return Rect{0, 0, WidthOfScreen(s), HeightOfScreen(s)};
}

void Driver::KeyEvent(unsigned keycode, bool down) {
  // The last argument of the XTEST calls is a delay in milliseconds, and CurrentTime is 0, so
  // events go out without one. Nothing is flushed here; callers finish with Sync.
  XTestFakeKeyEvent(D(FDisplay), keycode, down ? True : False, CurrentTime);
}

// Finds the key that carries a keysym and whether Shift is needed for it. For "A" on a usual
// layout, the plain level gives "a" and the shifted level "A", so shifted becomes true. A result
// of 0 means that no key carries the keysym.
unsigned Driver::KeycodeFor(unsigned long keysym, bool& shifted) {
  const KeyCode code = XKeysymToKeycode(D(FDisplay), keysym);
  shifted = false;
  if (code == 0) return 0;
  // The keysym is on the shifted level when the plain level gives another one.
  if (XkbKeycodeToKeysym(D(FDisplay), code, 0, 0) != keysym &&
      XkbKeycodeToKeysym(D(FDisplay), code, 0, 1) == keysym)
    shifted = true;
  return code;
}

// Presses a combination such as "ctrl+shift+Left": the last part is the key, by its X keysym name
// and case, and those before it are modifiers in any case. As "+" separates the parts, the plus
// key is written "plus". Names are checked before the first event is sent, so an exception for a
// bad one leaves no key held down.
void Driver::Press(const std::string& combo) {
  std::vector<std::string> parts;
  std::stringstream in(combo);
  std::string part;
  while (std::getline(in, part, '+')) parts.push_back(part);
  if (parts.empty()) throw std::invalid_argument("empty key combination");
  std::string keyName = parts.back();
  parts.pop_back();
  std::vector<unsigned> modifiers;
  for (std::string m : parts) {
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    unsigned long sym = 0;
    if (m == "ctrl" || m == "control")
      sym = XK_Control_L;
    else if (m == "alt")
      sym = XK_Alt_L;
    else if (m == "shift")
      sym = XK_Shift_L;
    else if (m == "super")
      sym = XK_Super_L;
    else
      throw std::invalid_argument("unknown modifier " + m);
    bool unused = false;
    modifiers.push_back(KeycodeFor(sym, unused));
  }
  // A single letter names its key: "ctrl+O" is Ctrl with the O key, not Ctrl+Shift.
  if (keyName.size() == 1 && std::isalpha(static_cast<unsigned char>(keyName[0])))
    keyName[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(keyName[0])));
  const KeySym sym = XStringToKeysym(keyName.c_str());
  if (sym == NoSymbol) throw std::invalid_argument("unknown key " + keyName);
  bool shifted = false;
  const unsigned code = KeycodeFor(sym, shifted);
  if (code == 0) throw std::invalid_argument("no key gives " + keyName);
  bool unused = false;
  const unsigned shift = KeycodeFor(XK_Shift_L, unused);
  for (unsigned m : modifiers) KeyEvent(m, true);
  // A key such as "plus" may sit on the shifted level of its key, so Shift is held even though the
  // combination does not name it.
  if (shifted) KeyEvent(shift, true);
  KeyEvent(code, true);
  KeyEvent(code, false);
  if (shifted) KeyEvent(shift, false);
  // Modifiers are released in the reverse of the order they were pressed, as nested holds.
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) KeyEvent(*m, false);
  Sync();
}

// Types byte by byte, so text beyond ASCII has to be in Latin-1. If a character has no key, the
// exception comes after the ones before it have been typed.
void Driver::Type(const std::string& text) {
  for (const char c : text) {
    KeySym sym = NoSymbol;
    if (c == '\n')
      sym = XK_Return;
    else if (c == '\t')
      sym = XK_Tab;
    else
      sym = static_cast<unsigned char>(c);  // Latin-1 keysyms equal their characters
    bool shifted = false;
    const unsigned code = KeycodeFor(sym, shifted);
    if (code == 0) throw std::invalid_argument(std::string("no key types ") + c);
    bool unused = false;
    const unsigned shift = KeycodeFor(XK_Shift_L, unused);
    // Shift goes down and up around each character that needs it, so "aB" leaves the "a" plain.
    if (shifted) KeyEvent(shift, true);
    KeyEvent(code, true);
    KeyEvent(code, false);
    if (shifted) KeyEvent(shift, false);
    Sync();
    // At a typist's pace, so widgets that a key brings up are there for the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Driver::MovePointer(int x, int y) {
  // The -1 stands for the screen the pointer is on; x and y count from its root window's corner.
  XTestFakeMotionEvent(D(FDisplay), -1, x, y, CurrentTime);
  Sync();
}

void Driver::Click(int x, int y) {
  MovePointer(x, y);
  XTestFakeButtonEvent(D(FDisplay), 1, True, CurrentTime);
  XTestFakeButtonEvent(D(FDisplay), 1, False, CurrentTime);
  Sync();
}

void Driver::Drag(int x0, int y0, int x1, int y1, int steps) {
  MovePointer(x0, y0);
  // The pauses around the press and before the release give the target time to notice the pointer
  // and to follow the last move.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(D(FDisplay), 1, True, CurrentTime);
  Sync();
  for (int i = 1; i <= steps; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    // Multiplying before dividing keeps the path even and ends it exactly on the target: 0 to 100
    // in 3 steps visits 33, 66 and 100. With steps at 0 or below the loop is skipped and the
    // button goes up where it went down.
    MovePointer(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(D(FDisplay), 1, False, CurrentTime);
  Sync();
}

void Driver::DragBottomRightCorner(XWindow window, int dx, int dy) {
  const Rect outer = OuterGeometry(window);
  // Just inside the frame's corner, on its resize grip.
  const int x = outer.x + outer.width - 2, y = outer.y + outer.height - 2;
  Drag(x, y, x + dx, y + dy);
}

Image Driver::Grab(const Rect& area) { return GrabFrom(DefaultRootWindow(D(FDisplay)), area); }

bool Driver::RootReadable() {
  Display* dpy = D(FDisplay);
  // Reads a single pixel as a cheap trial, since some servers refuse to hand out the root window's
  // contents.
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  XDestroyImage(image);
  return true;
}

Image Driver::GrabWindow(XWindow window) {
  const Rect r = ClientGeometry(window);
  // Coordinates here are the window's own, so the area starts at 0,0 and not at its place on the
  // screen.
  return GrabFrom(window, Rect{0, 0, r.width, r.height});
}

Image Driver::GrabFrom(XWindow drawable, const Rect& area) {
  Display* dpy = D(FDisplay);
  XImage* image = XGetImage(dpy, drawable, area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  // The server refuses an area that reaches beyond the drawable or the screen, so callers clip
  // first, as SelectedRow does.
  if (image == nullptr) throw std::runtime_error("cannot read the screen at " + ToString(area));
  // XDestroyImage is a macro, so no function pointer.
  auto destroy = [](XImage* i) { XDestroyImage(i); };
  std::unique_ptr<XImage, decltype(destroy)> owned(image, destroy);
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels.push_back(Rgb{Channel(p, image->red_mask), Channel(p, image->green_mask),
                           Channel(p, image->blue_mask)});
    }
  return Image(area.width, area.height, std::move(pixels));
}

// Tells whether a window shows something other than a blank or its idle colour. Every failure
// means false rather than an exception, as with a window not yet mapped or one reaching off the
// screen, so it can be polled.
bool Driver::ShowsPicture(XWindow window, const Rgb& idle) {
  Display* dpy = D(FDisplay);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsViewable ||
      attributes.width <= 0 || attributes.height <= 0) {
    return false;
  }
  // The window's own area only: this is asked again and again while a video starts.
  XImage* image = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  auto destroy = [](XImage* i) { XDestroyImage(i); };
  std::unique_ptr<XImage, decltype(destroy)> owned(image, destroy);
  // Every second pixel of every second row is enough and cuts the reads to about a quarter; the
  // first telling pixel ends the search.
  for (int y = 0; y < image->height; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      const unsigned long p = XGetPixel(image, x, y);
      const Rgb c{Channel(p, image->red_mask), Channel(p, image->green_mask),
                  Channel(p, image->blue_mask)};
      if (c != Rgb{} && c != idle) return true;
    }
  }
  return false;
}

std::string Driver::Screenshot(const std::string& pngPath) {
  // An unreadable root gives an empty path here, where Grab would throw. Otherwise the path is the
  // one Save reports, which may end in .ppm.
  if (!RootReadable()) return {};
  return Grab(ScreenSize()).Save(pngPath);
}

}  // namespace xdriver
