// SPDX-License-Identifier: GPL-2.0-or-later
// A GTK form's bounds as requests to the window manager and its answers: bounds set go out in
// one request once the handler has returned, and reports of the window's place reach the model
// only once they answer the request made last.
#include <algorithm>
#include <optional>

#include "Callbacks.h"
#include "GtkForm.h"
#include "Units.h"
#include "X11Calls.h"

namespace gtkbackend {

namespace {
// Long enough for GTK to have sent the request before it.
constexpr guint kResendDelayMs = 50;
}  // namespace

HoldSet GtkForm::Holds() const {
  HoldSet holds = FHolds;
  holds.Set(Hold::FullScreenAnswer, FFullScreen.Awaiting());
  holds.Set(Hold::FullScreenLeft, FFullScreen.Leaving());
  return holds;
}

void GtkForm::SetBounds(int left, int top, int, int, int clientWidth, int clientHeight) {
  const int scale = DesktopScale();
  const int contentHeight = clientHeight + MenuHeight();
  const int width = std::max(clientWidth, 1), height = std::max(contentHeight, 1);
  const bool sentLater = FPending.has_value() || RequestsHeld();
  // Whether an earlier request was still unanswered when this batch began.
  const bool earlierAwaited = FPending ? FPending->earlierAwaited : FExpected.has_value();
  FPending = Request{left, top, width, height, earlierAwaited};
  if (!gtk_widget_get_mapped(FWindow)) {
    // Not shown yet: GTK sends position and size together when it maps the window.
    FPending.reset();
    gtk_window_move(GTK_WINDOW(FWindow), left, top);
    gtk_window_resize(GTK_WINDOW(FWindow), width, height);
    FAskedWidth = width;
    FAskedHeight = height;
  } else if (!FFlushIdle.Armed()) {
    // The program sets one side at a time: what it set goes out once its handler has returned,
    // in one request, so no window manager sees a move at the old size (which some refuse
    // for a window that would leave the screen) or a size at the old place.
    FFlushIdle.Idle(OnFlushIdle, this, G_PRIORITY_HIGH_IDLE);
  }
  const Placement expected =
      units::ContentPlacement(left, top, clientWidth, contentHeight, Frame(FStyle), scale);
  // Until it is sent, the wait for its answer has not begun; nor does the wait for an earlier
  // one end it: reports of the place the window still has would reach the model meanwhile (the
  // full-screen one, which full screen would then save as the bounds to come back to).
  if (sentLater) {
    FExpected = expected;
    FRequestTimer.Cancel();
  } else {
    ExpectPlacement(expected, earlierAwaited);
  }
}

void GtkForm::Flush(bool leftFullScreen) {
  if (!FPending || RequestsHeld()) return;
  const Request r = *FPending;
  FPending.reset();
  // A maximised window is the window manager's to place: a request would move it out of its
  // place on some (openbox, xfwm4), or become the bounds that restoring gives back. The model
  // takes what the window has.
  if (Maximized() && !FFullScreen.Wanted()) {
    FExpected.reset();
    FRequestTimer.Cancel();
    ScheduleSync();
    return;
  }
  // The wait for the answer begins with the request.
  if (FExpected) {
    const Placement expected = *FExpected;
    FExpected.reset();
    ExpectPlacement(expected, r.earlierAwaited);
  }
  // The window manager places a full-screen window; the model keeps what the program set.
  if (FFullScreen.Wanted()) return;
  const int scale = DesktopScale();
  const Placement wanted =
      units::ContentPlacement(r.left, r.top, r.width, r.height, Frame(FStyle), scale);
  const std::optional<Placement> placed = QueryPlacement();
  const bool moved = leftFullScreen || !placed || placed->x != wanted.x || placed->y != wanted.y;
  // Only with no request on its way: an unanswered one still shows the old size.
  if (!moved && !r.earlierAwaited && placed && r.width == FAskedWidth && r.height == FAskedHeight &&
      (placed->width != wanted.width || placed->height != wanted.height)) {
    // The window manager has put the window at another size since the last request (the end of
    // a user's drag), and it may still be applying that size: ask for the size the window has
    // first, and for ours once GTK has sent that.
    gtk_window_resize(GTK_WINDOW(FWindow), units::ToLogical(placed->width, scale),
                      units::ToLogical(placed->height, scale));
    if (!FResendTimer.Armed()) FResendTimer.After(kResendDelayMs, OnResendTimeout, this);
  } else {
    // GTK keeps its own record of the size it asked for last, and sends nothing for that size
    // again, even when the window has another since: the request goes out past GTK, and GTK is
    // told the size so that its own layout asks for the same.
    gtk_window_resize(GTK_WINDOW(FWindow), r.width, r.height);
    if (GdkWindow* window = gtk_widget_get_window(FWindow)) {
      if (moved)
        gdk_window_move_resize(window, r.left, r.top, r.width, r.height);
      else
        gdk_window_resize(window, r.width, r.height);
    }
  }
  FAskedWidth = r.width;
  FAskedHeight = r.height;
}

void GtkForm::OnFlushIdle(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->Flush();
}

// The form learns a change of the maximised state before the bounds that go with it, so that
// they are taken as the maximised window's.
void GtkForm::ReportWindowState() {
  if (FullScreenInPlay()) return;
  const TWindowState state = Maximized() ? wsMaximized : wsNormal;
  if (state != FForm.WindowState()) FormBackend::NativeWindowStateChanged(FForm, state);
}

std::optional<Placement> GtkForm::QueryPlacement() const {
  // Until the window manager has mapped the window, it has placed nothing: the model's bounds
  // stand, whatever the unmanaged window shows meanwhile.
  if (!gtk_widget_get_mapped(FWindow) || FHolds.Has(Hold::Map)) return std::nullopt;
  const unsigned long xid = ToplevelXid();
  return xid != 0 ? x11::QueryPlacement(xid) : std::nullopt;
}

// Reports are held back until the window system shows the placement just asked for, so
// answers to older requests never reach the model; a bounded wait covers a refused request.
// While an earlier request is unanswered, the window showing the placement proves nothing: the
// earlier one may still move it away.
void GtkForm::ExpectPlacement(const Placement& placement, bool earlierAwaited) {
  FExpected = placement;
  FRequestTimer.Cancel();
  if (!earlierAwaited && QueryPlacement() == placement) {
    FExpected.reset();
    return;
  }
  FRequestTimer.After(kRequestTimeoutMs, OnRequestTimeout, this);
}

void GtkForm::ScheduleSync() {
  if (!FSyncIdle.Armed()) FSyncIdle.Idle(OnSyncIdle, this);
}

void GtkForm::Sync() {
  if (ReportsHeld()) return;
  const std::optional<Placement> placed = QueryPlacement();
  if (!placed) return;
  const Placement& now = *placed;
  if (FHolds.Has(Hold::Restore)) {
    if (now.width == FMaximizedPlacement->width && now.height == FMaximizedPlacement->height)
      return;
    EndRestoreWait();
  }
  ReportWindowState();
  if (Maximized() && !FullScreenInPlay()) FMaximizedPlacement = now;
  if (FExpected) {
    if (now != *FExpected) return;
    FExpected.reset();
    FRequestTimer.Cancel();
  }
  const units::Bounds b =
      units::BoundsFromPlacement(now, Frame(FStyle), MenuHeight(), DesktopScale());
  if (b.Left != FForm.Left() || b.Top != FForm.Top() || b.Width != FForm.Width() ||
      b.Height != FForm.Height() || b.ClientWidth != FForm.ClientWidth() ||
      b.ClientHeight != FForm.ClientHeight()) {
    FormBackend::NativeBoundsChanged(FForm, b.Left, b.Top, b.Width, b.Height, b.ClientWidth,
                                     b.ClientHeight);
  }
}

void GtkForm::OnSyncIdle(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->Sync();
}

void GtkForm::OnResendTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  gtk_window_resize(GTK_WINDOW(form->FWindow), form->FAskedWidth, form->FAskedHeight);
}

void GtkForm::EndRestoreWait() {
  FRestoreTimer.Cancel();
  FHolds.Remove(Hold::Restore);
  FMaximizedPlacement.reset();
  ScheduleSync();
}

void GtkForm::OnRestoreTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->EndRestoreWait();
}

void GtkForm::OnRequestTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FExpected.reset();
  form->Sync();
}

}  // namespace gtkbackend
