// SPDX-License-Identifier: GPL-2.0-or-later
#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

namespace xdnd {

const char* ToString(Result result) {
  switch (result) {
    case Result::NoTarget:
      return "no target";
    case Result::NotAccepted:
      return "not accepted";
    case Result::Refused:
      return "refused";
    case Result::Taken:
      return "taken";
  }
  // Reached only by a value outside the enumerators, since each of the four cases returns.
  return "?";
}

namespace {

// Goes into the top byte of the second XdndEnter value: 5 << 24 is 0x05000000. The low bit stays
// 0, which tells the target that the types offered are all in the message itself.
constexpr long kVersion = 5;

// One connection and one window that is never mapped. The window names the source in each message,
// owns the selection and receives the target's replies.
class Source {
 public:
  // With no display both members stay empty, and Drop and the destructor return early. The
  // property mask is needed by ServerTime, which blocks until its event comes.
  Source() : FDisplay(XOpenDisplay(nullptr)) {
    if (FDisplay == nullptr) return;
    FWindow = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(FDisplay, FWindow, PropertyChangeMask);
  }
  ~Source() {
    if (FDisplay == nullptr) return;
    XDestroyWindow(FDisplay, FWindow);
    XCloseDisplay(FDisplay);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // The selection is owned before XdndEnter goes out, so the target can ask for the data at any
  // point of the drag. Each of the two waits gets the full timeout, so a call can last about twice
  // as long.
  Result Drop(Window target, int x, int y, const std::string& uriList,
              std::chrono::milliseconds timeout) {
    if (FDisplay == nullptr) return Result::NoTarget;
    const Atom aware = Intern("XdndAware");
    // The target must say it speaks XDND: on the window itself (the toplevel that holds it).
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property is still Success, with a count of 0, so both are checked.
    if (XGetWindowProperty(FDisplay, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success ||
        count == 0) {
      if (data != nullptr) XFree(data);
      return Result::NoTarget;
    }
    XFree(data);
    const Atom uriType = Intern("text/uri-list");
    const Atom selection = Intern("XdndSelection");
    const Time time = ServerTime();
    XSetSelectionOwner(FDisplay, selection, FWindow, time);

    Send(target, "XdndEnter",
         {static_cast<long>(FWindow), kVersion << 24, static_cast<long>(uriType), 0, 0});
    // The root point travels as x in the high 16 bits and y in the low 16: (300, 200) becomes
    // 19661000. The mask keeps the sign bits of a negative y out of x.
    Send(target, "XdndPosition",
         {static_cast<long>(FWindow), 0, (x << 16) | (y & 0xFFFF), static_cast<long>(time),
          static_cast<long>(Intern("XdndActionCopy"))});
    const auto status = Await("XdndStatus", timeout, selection, uriType, uriList);
    if (!status) return Result::NoTarget;
    if ((status->data.l[1] & 1) == 0) {
      Send(target, "XdndLeave", {static_cast<long>(FWindow), 0, 0, 0, 0});
      XFlush(FDisplay);
      return Result::NotAccepted;
    }
    Send(target, "XdndDrop", {static_cast<long>(FWindow), 0, static_cast<long>(time), 0, 0});
    const auto finished = Await("XdndFinished", timeout, selection, uriType, uriList);
    if (!finished) return Result::NoTarget;
    return (finished->data.l[1] & 1) != 0 ? Result::Taken : Result::Refused;
  }

 private:
  Atom Intern(const char* name) { return XInternAtom(FDisplay, name, False); }

  // A time stamp of the server's, from a property change of our own window.
  Time ServerTime() {
    // Appending zero bytes leaves the property's content alone but still raises a PropertyNotify,
    // which carries the server's time.
    const Atom stamp = Intern("VIDORRA_TEST_STAMP");
    XChangeProperty(FDisplay, FWindow, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(FDisplay, FWindow, PropertyChangeMask, &event);
    return event.xproperty.time;
  }

  void Send(Window target, const char* message, const std::array<long, 5>& l) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = Intern(message);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < l.size(); ++i) event.xclient.data.l[i] = l[i];
    // With an empty event mask the server delivers to the client that created the target window,
    // whatever events it selected.
    XSendEvent(FDisplay, target, False, NoEventMask, &event);
    XFlush(FDisplay);
  }

  // Waits for the client message named, answering requests for the data meanwhile.
  std::optional<XClientMessageEvent> Await(const char* message, std::chrono::milliseconds timeout,
                                           Atom selection, Atom uriType,
                                           const std::string& uriList) {
    const Atom wanted = Intern(message);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      // Empties the queue before sleeping 10 ms. Events that are neither the wanted message nor a
      // request for this selection are dropped.
      while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        if (event.type == ClientMessage && event.xclient.message_type == wanted)
          return event.xclient;
        if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
          Answer(event.xselectionrequest, uriType, uriList);
        }
      }
      struct timespec pause {
        0, 10 * 1000 * 1000
      };
      nanosleep(&pause, nullptr);
    }
    return std::nullopt;
  }

  // Any type other than the URI list is refused by leaving the reply's property None. The data is
  // written before the notify, because the requestor reads the property once told.
  void Answer(const XSelectionRequestEvent& request, Atom uriType, const std::string& uriList) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == uriType && request.property != None) {
      XChangeProperty(FDisplay, request.requestor, request.property, uriType, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uriList.data()),
                      static_cast<int>(uriList.size()));
      reply.xselection.property = request.property;
    }
    XSendEvent(FDisplay, request.requestor, False, NoEventMask, &reply);
    XFlush(FDisplay);
  }

  Display* FDisplay = nullptr;
  Window FWindow = 0;
};

}  // namespace

Result Drop(unsigned long target, int x, int y, const std::string& uriList,
            std::chrono::milliseconds timeout) {
  // Lives for one drag: its destructor closes the connection, which also gives up the selection.
  Source source;
  return source.Drop(target, x, y, uriList, timeout);
}

}  // namespace xdnd
