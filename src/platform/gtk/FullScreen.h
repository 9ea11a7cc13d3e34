// SPDX-License-Identifier: GPL-2.0-or-later
// The window manager's full-screen state of a GTK form, as the form asks for it and as the
// window manager answers, apart from GTK so that any order of the two can be tried.
//
// A window manager answers each request in its own time, and answers to two requests sent one
// after the other may come in either order, or only the last one: one request at a time is on
// its way, and the next one, for whatever is wanted by then, goes once the window manager has
// answered (or has not answered in time). While the window manager holds full screen, or is
// still asked to, the window's bounds are its own: the bounds set meanwhile wait, and go out
// once the window is windowed again and nothing more is asked.
#pragma once

#include <optional>

namespace gtkbackend {

class FullScreenState {
 public:
  // What the form asks of the window manager next.
  enum class Request { None, Enter, Leave };

  // The program wants full screen, or the window back.
  Request Want(bool fullScreen);
  // The window manager shows the window full screen, or no longer: an answer, or a change of
  // its own (a pager, a rule of the window manager).
  Request Shown(bool fullScreen);
  // The request on its way was not answered in time: what the window shows now stands, and
  // nothing is asked again until the program wants something anew.
  void TimedOut(bool shownNow);

  bool Wanted() const { return FWanted; }
  bool ShownFullScreen() const { return FShown; }
  bool Awaiting() const { return FAwaited.has_value(); }
  // Windowed is wanted, but the window manager still holds full screen or is asked for it:
  // bounds set now wait.
  bool Leaving() const { return !FWanted && (FAwaited.has_value() || (FShown && !FGaveUp)); }

 private:
  Request Next();

  bool FWanted = false;
  bool FShown = false;
  // The state the request on its way asks for.
  std::optional<bool> FAwaited;
  // The last request went unanswered: the window stays as it shows until the next wish.
  bool FGaveUp = false;
};

}  // namespace gtkbackend
