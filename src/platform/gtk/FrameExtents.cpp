// SPDX-License-Identifier: GPL-2.0-or-later
// The window manager's frame around a GTK form: asked for before the first showing, which waits
// for the answer a bounded time, and shared by every decorated window once told.
#include <optional>
#include <string>

#include "Callbacks.h"
#include "GtkForm.h"
#include "X11Calls.h"

namespace gtkbackend {

namespace {

// The window manager's frame around a decorated window; the same for every window. In device
// pixels, as X has it.
std::optional<TFrameExtents> gSizeableFrame;

// How long a new window's first showing waits for the window manager to tell its frame.
constexpr guint kFrameExtentsWaitMs = 1000;

std::optional<TFrameExtents> DecoratedFrame(unsigned long window) {
  const auto e = x11::FrameExtents(window);
  // A decorated window has a title bar; zeros are from a moment it had none.
  if (!e || e->top <= 0) return std::nullopt;
  return TFrameExtents{e->left, e->top, e->right, e->bottom, 0};
}

bool SameFrame(const TFrameExtents& a, const TFrameExtents& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace

// In device pixels; what the form model sees goes through units::FrameToLogical.
TFrameExtents GtkForm::Frame(TBorderStyle style) const {
  if (style == bsNone || !gSizeableFrame) return {};
  return *gSizeableFrame;
}

// Asks the window manager for the frame before the window is mapped, so the first geometry
// is already right; the answer is shared by every later window. Nothing waits here: the answer
// comes as a property change (OnProperty) while the loop runs, and the first Show is held
// until then, or until the timer gives up. A window manager that does not list the request
// would not answer it: the window shows at once, and its frame is applied when it is told.
void GtkForm::RequestFrameExtents() {
  const unsigned long xid = ToplevelXid();
  if (xid == 0 || !x11::WindowManagerRunning() ||
      !x11::WindowManagerSupports("_NET_REQUEST_FRAME_EXTENTS"))
    return;
  x11::RequestFrameExtents(xid);
  if (gSizeableFrame) return;
  FFrameAwaited = true;
  FFrameTimer.After(kFrameExtentsWaitMs, OnFrameTimeout, this);
}

void GtkForm::EndFrameWait() {
  if (!FFrameAwaited) return;
  FFrameAwaited = false;
  FFrameTimer.Cancel();
  // The model's bounds were reckoned without a frame until now.
  if (gSizeableFrame) FormBackend::NativeFrameChanged(FForm);
  if (FShowDeferred) {
    FShowDeferred = false;
    ShowNow();
  }
}

void GtkForm::OnFrameTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  ReportLayerProblem("the window manager did not tell its frame size");
  form->EndFrameWait();
}

gboolean GtkForm::OnProperty(GtkWidget*, GdkEventProperty* event, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) return FALSE;
  // A maximised window's frame is a frame of its own (openbox drops the sides): the one shared
  // by the windows, and the bounds reckoned with it, stay as they are. Asked of the server, as
  // the state may come after the frame.
  if (form->FStyle == bsSizeable && !form->FHolds.Has(Hold::Restore) &&
      !x11::WmMaximized(form->ToplevelXid())) {
    if (auto frame = DecoratedFrame(form->ToplevelXid())) {
      const bool changed = !gSizeableFrame || !SameFrame(*gSizeableFrame, *frame);
      gSizeableFrame = frame;
      // Told after the wait, or another frame than before: the model's bounds were reckoned
      // with the frame it had.
      if (changed && !form->FFrameAwaited) FormBackend::NativeFrameChanged(form->FForm);
    }
  }
  form->EndFrameWait();
  form->ScheduleSync();
  return FALSE;
}

}  // namespace gtkbackend
