// SPDX-License-Identifier: GPL-2.0-or-later
// A GTK form's full screen: the program's "borderless, topmost, covering the monitor" becomes
// the window manager's full-screen state, asked for one request at a time (FullScreen.h); the
// rule is DecideFullScreen's.
#include "FullScreen.h"

#include <string>

#include "Callbacks.h"
#include "GtkForm.h"
#include "X11Calls.h"

namespace gtkbackend {

FullScreenState::Request FullScreenState::Want(bool fullScreen) {
  FWanted = fullScreen;
  FGaveUp = false;
  return Next();
}

FullScreenState::Request FullScreenState::Shown(bool fullScreen) {
  FShown = fullScreen;
  // Only the answer to the request on its way lets the next one go: a report of the state
  // before it says nothing of how the window manager took it.
  if (!FAwaited || *FAwaited != fullScreen) return Request::None;
  FAwaited.reset();
  return Next();
}

void FullScreenState::TimedOut(bool shownNow) {
  FAwaited.reset();
  FShown = shownNow;
  FGaveUp = FShown != FWanted;
}

FullScreenState::Request FullScreenState::Next() {
  if (FAwaited || FGaveUp || FShown == FWanted) return Request::None;
  FAwaited = FWanted;
  return FWanted ? Request::Enter : Request::Leave;
}

namespace {
// A window manager answers at once; one that has not within this time will not.
constexpr guint kAnswerTimeoutMs = 1000;
}  // namespace

void GtkForm::SetTopmost(bool topmost) {
  gtk_window_set_keep_above(GTK_WINDOW(FWindow), topmost ? TRUE : FALSE);
  if (topmost) DecideFullScreen(FullScreenCue::MadeTopmost);
}

// The program's full screen is a window made borderless, topmost and covering its monitor; the
// border's return leaves it, whoever set the state. Nothing else enters or leaves it: a window
// made borderless, or no longer topmost, stays as it is.
void GtkForm::DecideFullScreen(FullScreenCue cue) {
  if (cue == FullScreenCue::BorderBack) {
    LeaveFullScreen();
    return;
  }
  // With no window manager there is no state to ask for: the program's bounds cover the monitor
  // by themselves.
  if (FStyle != bsNone || !CoversItsMonitor() || !x11::WindowManagerRunning()) return;
  EnterFullScreen();
}

void GtkForm::EnterFullScreen() {
  // A window manager keeps an ordinary window out of a panel's strip, and some take a
  // borderless window of the monitor's size into a full screen of their own that no one
  // leaves: the program's full screen is asked for as the window manager's, on the monitor
  // the program covers.
  FFullScreenMonitor = FForm.Monitor().MonitorNum;
  // The form's state stays the one from before full screen (ReportWindowState).
  FMaximizedBeforeFullScreen = FForm.WindowState() == wsMaximized;
  FMaximizedTimer.Cancel();
  FHolds.Remove(Hold::MaximizedAgain);
  Perform(FFullScreen.Want(true));
}

void GtkForm::LeaveFullScreen() {
  // A window manager may have made the window full screen by itself: that is left too.
  const unsigned long xid = ToplevelXid();
  if (gtk_widget_get_mapped(FWindow) && xid != 0 && !FFullScreen.Awaiting())
    FFullScreen.Shown(x11::WmFullScreen(xid));
  Perform(FFullScreen.Want(false));
}

void GtkForm::Perform(FullScreenState::Request request) {
  // Nothing to ask: bounds set meanwhile go out once the handler has returned, as ever.
  if (request == FullScreenState::Request::None) return;
  FFullScreenTimer.Cancel();
  const bool enter = request == FullScreenState::Request::Enter;
  if (enter) {
    // Named to the window manager where it takes _NET_WM_FULLSCREEN_MONITORS; one that does not
    // (openbox) covers the monitor that holds the window, which is the same one.
    if (GdkWindow* window = gtk_widget_get_window(FWindow))
      gdk_window_set_fullscreen_mode(window, GDK_FULLSCREEN_ON_CURRENT_MONITOR);
    gtk_window_fullscreen_on_monitor(
        GTK_WINDOW(FWindow), gtk_window_get_screen(GTK_WINDOW(FWindow)), FFullScreenMonitor);
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(FWindow));
  }
  // Not yet mapped: the window manager takes the state with the window, and answers nothing.
  if (!gtk_widget_get_mapped(FWindow)) {
    Perform(FFullScreen.Shown(enter));
    return;
  }
  FFullScreenTimer.After(kAnswerTimeoutMs, OnFullScreenTimeout, this);
}

void GtkForm::FullScreenShown(bool fullScreen) {
  const FullScreenState::Request next = FFullScreen.Shown(fullScreen);
  if (!FFullScreen.Awaiting()) FFullScreenTimer.Cancel();
  Perform(next);
  if (!FFullScreen.Wanted() && !FFullScreen.Awaiting() && !FFullScreen.ShownFullScreen() &&
      FMaximizedBeforeFullScreen) {
    FMaximizedBeforeFullScreen = false;
    if (!Maximized() && !FMaximizedTimer.Armed()) {
      FHolds.Add(Hold::MaximizedAgain);
      FMaximizedTimer.After(kAnswerTimeoutMs, OnMaximizedTimeout, this);
    }
  }
  Settle();
}

bool GtkForm::FullScreenInPlay() const { return FFullScreen.Wanted() || ReportsHeld(); }

void GtkForm::EndMaximizedWait() {
  FMaximizedTimer.Cancel();
  FHolds.Remove(Hold::MaximizedAgain);
  Settle();
}

void GtkForm::OnMaximizedTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->EndMaximizedWait();
}

void GtkForm::Settle() {
  if (ReportsHeld()) return;
  // The window's place is an answer again; windowed, the bounds set meanwhile go out now.
  ScheduleSync();
  if (!FFullScreen.Wanted()) Flush(true);
}

void GtkForm::OnFullScreenTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  const bool entering = form->FFullScreen.Wanted();
  const unsigned long xid = form->ToplevelXid();
  form->FFullScreen.TimedOut(xid != 0 && x11::WmFullScreen(xid));
  if (form->FFullScreen.ShownFullScreen() != entering)
    ReportLayerProblem(std::string("the window manager did not ") + (entering ? "enter" : "leave") +
                       " full screen");
  form->Settle();
}

void GtkForm::SetBorderStyle(TBorderStyle style) {
  FStyle = style;
  if (style == bsSizeable || !gtk_widget_get_mapped(FWindow)) {
    gtk_window_set_decorated(GTK_WINDOW(FWindow), style == bsSizeable);
    if (style == bsSizeable) DecideFullScreen(FullScreenCue::BorderBack);
    return;
  }
  // A window on its way to full screen keeps its frame, which the window manager's full screen
  // does not show: mutter builds a new frame for each change, and loses the focus doing it when
  // F11 comes fast, and xfwm4 gives a maximised window back at its frameless place, the frame
  // then over the panel. Whether full screen follows is known once the handler has returned.
  if (!FBorderIdle.Armed()) FBorderIdle.Idle(OnBorderIdle, this);
}

void GtkForm::OnBorderIdle(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  if (form->FStyle == bsNone && !form->FFullScreen.Wanted() && !form->FFullScreen.ShownFullScreen())
    gtk_window_set_decorated(GTK_WINDOW(form->FWindow), FALSE);
}

bool GtkForm::CoversItsMonitor() const {
  const TMonitorRect m = FForm.Monitor().BoundsRect;
  return FForm.Left() <= m.Left && FForm.Top() <= m.Top &&
         FForm.Left() + FForm.Width() >= m.Left + m.Width &&
         FForm.Top() + FForm.Height() >= m.Top + m.Height;
}

void GtkForm::ActiveWindowChanged(unsigned long time) {
  if (!FFullScreen.Wanted() || !gtk_widget_get_mapped(FWindow)) return;
  const unsigned long xid = ToplevelXid();
  if (xid != 0 && x11::ActiveWindow() == xid && !x11::HoldsFocus(xid)) x11::TakeFocus(xid, time);
}

}  // namespace gtkbackend
