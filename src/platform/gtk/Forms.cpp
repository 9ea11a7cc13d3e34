// SPDX-License-Identifier: GPL-2.0-or-later
// Form windows on GTK 3 over X11.
//
// A form is a GtkWindow holding a vertical box: the menu bar on top and below it a drawing area
// with a native X window of its own. That X window is the form's Handle: the player draws into
// it, so it is created with the form and never replaced.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Callbacks.h"
#include "GtkForm.h"
#include "Translate.h"
#include "Units.h"
#include "X11Calls.h"

namespace gtkbackend {

namespace {

// The window manager's frame around a decorated window; the same for every window. In device
// pixels, as X has it.
std::optional<TFrameExtents> gSizeableFrame;

// A request not answered by then was refused or changed by the window system: what it gave
// is taken as the truth.
constexpr guint kRequestTimeoutMs = 1000;
// Long enough for GTK to have sent the request before it.
constexpr guint kResendDelayMs = 50;
// How long a new window's first showing waits for the window manager to tell its frame.
constexpr guint kFrameExtentsWaitMs = 1000;

std::optional<TFrameExtents> DecoratedFrame(unsigned long window) {
  const auto e = x11::FrameExtents(window);
  // A decorated window has a title bar; zeros are from a moment it had none.
  if (!e || e->top <= 0) return std::nullopt;
  return TFrameExtents{e->left, e->top, e->right, e->bottom, 0};
}

// The window manager named another window active: one of ours in full screen that it names,
// but left without the keyboard, takes the keyboard itself. xfwm4 does that to a window kept
// above the others once another window closes: F11 and Escape would reach no one.
void ActiveWindowChanged(unsigned long time) {
  for (GtkForm* form : Forms()) form->ActiveWindowChanged(time);
}

bool SameFrame(const TFrameExtents& a, const TFrameExtents& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

}  // namespace

GtkForm::GtkForm(TForm& form) : FForm(form) {
  FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_gravity(GTK_WINDOW(FWindow), GDK_GRAVITY_NORTH_WEST);
  gtk_widget_add_events(FWindow, GDK_STRUCTURE_MASK | GDK_PROPERTY_CHANGE_MASK |
                                     GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  // Connected before the menu bar exists, so the form sees keys before GTK's menu handling.
  // Each behind the barrier (Callbacks.h): they run the program's handlers.
  g_signal_connect(FWindow, "key-press-event", G_CALLBACK((Guarded<OnKeyPress, TRUE>)), this);
  g_signal_connect(FWindow, "delete-event", G_CALLBACK((Guarded<OnDelete, TRUE>)), this);
  g_signal_connect(FWindow, "configure-event", G_CALLBACK(Guarded<OnConfigure>), this);
  g_signal_connect(FWindow, "property-notify-event", G_CALLBACK(Guarded<OnProperty>), this);
  g_signal_connect(FWindow, "map-event", G_CALLBACK(Guarded<OnMap>), this);
  g_signal_connect(FWindow, "window-state-event", G_CALLBACK(Guarded<OnWindowState>), this);

  FBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(FWindow), FBox);
  FArea = gtk_drawing_area_new();
  // The window may shrink to any size; the program's own rules keep its proportions.
  gtk_widget_set_size_request(FArea, 1, 1);
  gtk_box_pack_end(GTK_BOX(FBox), FArea, TRUE, TRUE, 0);
  g_signal_connect(FArea, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(FArea, "size-allocate", G_CALLBACK(OnAllocate), this);
  gtk_widget_show(FBox);
  gtk_widget_show(FArea);

  // Realized now, so Handle is valid before the form is shown.
  gtk_widget_realize(FArea);
  GdkWindow* area = gtk_widget_get_window(FArea);
  if (area == nullptr || !gdk_window_ensure_native(area)) {
    std::fprintf(stderr, "vidorra: cannot create the native client window\n");
    gtk_widget_destroy(FWindow);
    throw Exception("cannot create the native client window");
  }
  FXid = x11::XidOf(area);
  x11::WatchActiveWindow(gtkbackend::ActiveWindowChanged);
  RequestFrameExtents();
  AcceptDrops();
  Register(this);
}

GtkForm::~GtkForm() {
  Unregister(this);
  if (FRequestTimer != 0) g_source_remove(FRequestTimer);
  if (FSyncIdle != 0) g_source_remove(FSyncIdle);
  if (FResendTimer != 0) g_source_remove(FResendTimer);
  if (FFrameTimer != 0) g_source_remove(FFrameTimer);
  if (FFlushIdle != 0) g_source_remove(FFlushIdle);
  if (FFullScreenTimer != 0) g_source_remove(FFullScreenTimer);
  if (FMaximizedTimer != 0) g_source_remove(FMaximizedTimer);
  if (FRestoreTimer != 0) g_source_remove(FRestoreTimer);
  if (FBorderIdle != 0) g_source_remove(FBorderIdle);
  if (FShownIdle != 0) g_source_remove(FShownIdle);
  g_signal_handlers_disconnect_by_data(FWindow, this);
  g_signal_handlers_disconnect_by_data(FArea, this);
  FMenuBar.reset();
  gtk_widget_destroy(FWindow);
}

unsigned long GtkForm::ToplevelXid() const { return x11::XidOf(gtk_widget_get_window(FWindow)); }

// In device pixels; what the form model sees goes through units::FrameToLogical.
TFrameExtents GtkForm::Frame(TBorderStyle style) const {
  if (style == bsNone || !gSizeableFrame) return {};
  return *gSizeableFrame;
}

int GtkForm::MenuHeight() const {
  return FMenuAttached && FMenuBar ? FMenuBar->NaturalHeight() : 0;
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
  FFrameTimer = g_timeout_add(kFrameExtentsWaitMs, Guarded<OnFrameTimeout>, this);
}

void GtkForm::EndFrameWait() {
  if (!FFrameAwaited) return;
  FFrameAwaited = false;
  if (FFrameTimer != 0) g_source_remove(FFrameTimer);
  FFrameTimer = 0;
  // The model's bounds were reckoned without a frame until now.
  if (gSizeableFrame) FormBackend::NativeFrameChanged(FForm);
  if (FShowDeferred) {
    FShowDeferred = false;
    ShowNow();
  }
}

gboolean GtkForm::OnFrameTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FFrameTimer = 0;
  std::fprintf(stderr, "vidorra: the window manager did not tell its frame size\n");
  form->EndFrameWait();
  return G_SOURCE_REMOVE;
}

void GtkForm::SetCaption(const String& caption) {
  // A caption may hold a file name that is no UTF-8: shown as GLib shows such names.
  gchar* shown = g_filename_display_name(StringToFileName(caption).c_str());
  gtk_window_set_title(GTK_WINDOW(FWindow), shown);
  g_free(shown);
}

void GtkForm::SetColor(TColor color) {
  FColor = color;
  gtk_widget_queue_draw(FArea);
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
  } else if (FFlushIdle == 0) {
    // The program sets one side at a time: what it set goes out once its handler has returned,
    // in one request, so no window manager sees a move at the old size (which some refuse
    // for a window that would leave the screen) or a size at the old place.
    FFlushIdle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, Guarded<OnFlushIdle>, this, nullptr);
  }
  const Placement expected =
      units::ContentPlacement(left, top, clientWidth, contentHeight, Frame(FStyle), scale);
  // Until it is sent, the wait for its answer has not begun; nor does the wait for an earlier
  // one end it: reports of the place the window still has would reach the model meanwhile (the
  // full-screen one, which full screen would then save as the bounds to come back to).
  if (sentLater) {
    FExpected = expected;
    if (FRequestTimer != 0) g_source_remove(FRequestTimer);
    FRequestTimer = 0;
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
    if (FRequestTimer != 0) g_source_remove(FRequestTimer);
    FRequestTimer = 0;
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
    if (FResendTimer == 0) FResendTimer = g_timeout_add(kResendDelayMs, OnResendTimeout, this);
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

gboolean GtkForm::OnFlushIdle(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FFlushIdle = 0;
  form->Flush();
  return G_SOURCE_REMOVE;
}

void GtkForm::SetBorderStyle(TBorderStyle style) {
  FStyle = style;
  if (style == bsSizeable || !gtk_widget_get_mapped(FWindow)) {
    gtk_window_set_decorated(GTK_WINDOW(FWindow), style == bsSizeable);
    if (style == bsSizeable) LeaveFullScreen();
    return;
  }
  // A window on its way to full screen keeps its frame, which the window manager's full screen
  // does not show: mutter builds a new frame for each change, and loses the focus doing it when
  // F11 comes fast, and xfwm4 gives a maximised window back at its frameless place, the frame
  // then over the panel. Whether full screen follows is known once the handler has returned.
  if (FBorderIdle == 0) FBorderIdle = g_idle_add(Guarded<OnBorderIdle>, this);
}

gboolean GtkForm::OnBorderIdle(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FBorderIdle = 0;
  if (form->FStyle == bsNone && !form->FFullScreen.Wanted() && !form->FFullScreen.ShownFullScreen())
    gtk_window_set_decorated(GTK_WINDOW(form->FWindow), FALSE);
  return G_SOURCE_REMOVE;
}

bool GtkForm::CoversItsMonitor() const {
  const TMonitorRect m = FForm.Monitor().BoundsRect;
  return FForm.Left() <= m.Left && FForm.Top() <= m.Top &&
         FForm.Left() + FForm.Width() >= m.Left + m.Width &&
         FForm.Top() + FForm.Height() >= m.Top + m.Height;
}

bool GtkForm::Maximized() const {
  GdkWindow* window = gtk_widget_get_window(FWindow);
  return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

void GtkForm::SetWindowState(TWindowState state) {
  // Only a window manager maximises; without one the call cannot be honoured.
  if (!x11::WindowManagerRunning())
    throw Exception("no window manager runs that could maximise or restore the window");
  if (state == wsMaximized)
    gtk_window_maximize(GTK_WINDOW(FWindow));
  else
    gtk_window_unmaximize(GTK_WINDOW(FWindow));
}

// The form learns a change of the maximised state before the bounds that go with it, so that
// they are taken as the maximised window's.
void GtkForm::ReportWindowState() {
  if (FullScreenInPlay()) return;
  const TWindowState state = Maximized() ? wsMaximized : wsNormal;
  if (state != FForm.WindowState()) FormBackend::NativeWindowStateChanged(FForm, state);
}

gboolean GtkForm::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    if (form->FAwaitingMaximized && form->Maximized()) form->EndMaximizedWait();
    if (form->Maximized()) {
      if (form->FAwaitingRestore) form->EndRestoreWait();
    } else if (form->FMaximizedPlacement && !form->FullScreenInPlay() && form->FRestoreTimer == 0) {
      form->FAwaitingRestore = true;
      form->FRestoreTimer = g_timeout_add(kRequestTimeoutMs, Guarded<OnRestoreTimeout>, form);
    }
    form->ReportWindowState();
    form->ScheduleSync();
  }
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0)
    form->FullScreenShown((event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  return FALSE;
}

void GtkForm::SetMenu(TMainMenu* menu) {
  if (menu == nullptr) {
    if (FMenuBar) gtk_widget_hide(FMenuBar->Widget());
    FMenuAttached = false;
    return;
  }
  if (!FMenuBar || FMenuBar->Menu() != menu || !FMenuBar->MatchesMenu()) {
    FMenuBar = std::make_unique<GtkMenuBarMirror>(*menu, true);
    gtk_box_pack_start(GTK_BOX(FBox), FMenuBar->Widget(), FALSE, FALSE, 0);
  }
  gtk_widget_show_all(FMenuBar->Widget());
  FMenuAttached = true;
}

TFrameExtents GtkForm::Extents(TBorderStyle style, TMainMenu* menu) const {
  TFrameExtents e = units::FrameToLogical(Frame(style), DesktopScale());
  // The client area's own request is 1 x 1.
  e.MinClientWidth = e.MinClientHeight = 1;
  if (menu != nullptr) {
    if (FMenuBar && FMenuBar->Menu() == menu) {
      e.MenuBar = FMenuBar->NaturalHeight();
      e.MinClientWidth = std::max(FMenuBar->MinimumWidth(), 1);
    } else {
      const GtkMenuBarMirror bar(*menu, false);
      e.MenuBar = bar.NaturalHeight();
      e.MinClientWidth = std::max(bar.MinimumWidth(), 1);
    }
  }
  return e;
}

void GtkForm::Show() {
  if (FFrameAwaited) {
    FShowDeferred = true;
    return;
  }
  ShowNow();
}

void GtkForm::ShowNow() {
  if (FMenuAttached && FMenuBar && !FMenuBar->MatchesMenu()) {
    // Items were added after the menu was attached: show the menu as it is now.
    TMainMenu* menu = FMenuBar->Menu();
    FMenuBar.reset();
    FMenuAttached = false;
    SetMenu(menu);
  }
  // The window system places the window now; until it has, the model's bounds stand.
  ExpectPlacement(
      units::ContentPlacement(FForm.Left(), FForm.Top(), FForm.ClientWidth(),
                              FForm.ClientHeight() + MenuHeight(), Frame(FStyle), DesktopScale()),
      FExpected.has_value());
  // Until the window manager has taken the window and mapped it, bounds set meanwhile wait:
  // openbox applies requests made while it takes a window in another order than they came.
  FAwaitingMap = !gtk_widget_get_mapped(FWindow);
  gtk_widget_show(FWindow);
  gtk_window_present(GTK_WINDOW(FWindow));
}

void GtkForm::SetCursor(GdkCursor* cursor) {
  if (GdkWindow* window = gtk_widget_get_window(FWindow)) gdk_window_set_cursor(window, cursor);
  if (GdkWindow* area = gtk_widget_get_window(FArea)) gdk_window_set_cursor(area, cursor);
}

std::optional<Placement> GtkForm::QueryPlacement() const {
  // Until the window manager has mapped the window, it has placed nothing: the model's bounds
  // stand, whatever the unmanaged window shows meanwhile.
  if (!gtk_widget_get_mapped(FWindow) || FAwaitingMap) return std::nullopt;
  const unsigned long xid = ToplevelXid();
  return xid != 0 ? x11::QueryPlacement(xid) : std::nullopt;
}

// Reports are held back until the window system shows the placement just asked for, so
// answers to older requests never reach the model; a bounded wait covers a refused request.
// While an earlier request is unanswered, the window showing the placement proves nothing: the
// earlier one may still move it away.
void GtkForm::ExpectPlacement(const Placement& placement, bool earlierAwaited) {
  FExpected = placement;
  if (FRequestTimer != 0) g_source_remove(FRequestTimer);
  FRequestTimer = 0;
  if (!earlierAwaited && QueryPlacement() == placement) {
    FExpected.reset();
    return;
  }
  FRequestTimer = g_timeout_add(kRequestTimeoutMs, Guarded<OnRequestTimeout>, this);
}

void GtkForm::ScheduleSync() {
  if (FSyncIdle == 0) FSyncIdle = g_idle_add(Guarded<OnSyncIdle>, this);
}

void GtkForm::Sync() {
  // On the way into or out of full screen the window shows places on the way, not answers:
  // the model keeps what the program set until the window manager has answered.
  if (FFullScreen.Awaiting() || FFullScreen.Leaving() || FAwaitingMaximized) return;
  const std::optional<Placement> placed = QueryPlacement();
  if (!placed) return;
  const Placement& now = *placed;
  if (FAwaitingRestore) {
    if (now.width == FMaximizedPlacement->width && now.height == FMaximizedPlacement->height)
      return;
    EndRestoreWait();
  }
  ReportWindowState();
  if (Maximized() && !FullScreenInPlay()) FMaximizedPlacement = now;
  if (FExpected) {
    if (now != *FExpected) return;
    FExpected.reset();
    if (FRequestTimer != 0) g_source_remove(FRequestTimer);
    FRequestTimer = 0;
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

gboolean GtkForm::OnSyncIdle(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FSyncIdle = 0;
  form->Sync();
  return G_SOURCE_REMOVE;
}

gboolean GtkForm::OnResendTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FResendTimer = 0;
  gtk_window_resize(GTK_WINDOW(form->FWindow), form->FAskedWidth, form->FAskedHeight);
  return G_SOURCE_REMOVE;
}

void GtkForm::EndRestoreWait() {
  if (FRestoreTimer != 0) g_source_remove(FRestoreTimer);
  FRestoreTimer = 0;
  FAwaitingRestore = false;
  FMaximizedPlacement.reset();
  ScheduleSync();
}

gboolean GtkForm::OnRestoreTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FRestoreTimer = 0;
  form->EndRestoreWait();
  return G_SOURCE_REMOVE;
}

gboolean GtkForm::OnRequestTimeout(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  form->FRequestTimer = 0;
  form->FExpected.reset();
  form->Sync();
  return G_SOURCE_REMOVE;
}

gboolean GtkForm::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  const std::uint16_t key = VirtualKeyOfEvent(event);
  if (key == 0) return FALSE;
  const TShiftState shift = ShiftFromModifiers(event->state);
  TForm& f = form->FForm;
  const bool shortCut = FormBackend::ShortCutItem(f, key, shift) != nullptr;
  FormBackend::DispatchKeyDown(f, key, shift);
  // A shortcut was the menu's; every other key goes on to GTK's default handling.
  return shortCut ? TRUE : FALSE;
}

gboolean GtkForm::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  FormBackend::NativeCloseRequest(static_cast<GtkForm*>(self)->FForm);
  return TRUE;
}

gboolean GtkForm::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<GtkForm*>(self)->ScheduleSync();
  return FALSE;
}

gboolean GtkForm::OnProperty(GtkWidget*, GdkEventProperty* event, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  if (event->atom != gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) return FALSE;
  // A maximised window's frame is a frame of its own (openbox drops the sides): the one shared
  // by the windows, and the bounds reckoned with it, stay as they are. Asked of the server, as
  // the state may come after the frame.
  if (form->FStyle == bsSizeable && !form->FAwaitingRestore &&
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

gboolean GtkForm::OnMap(GtkWidget*, GdkEvent*, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  if (form->FAwaitingMap) {
    form->FAwaitingMap = false;
    form->Flush();
  }
  form->ScheduleSync();
  form->ReportShown();
  return FALSE;
}

gboolean GtkForm::OnDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  const TColor c = static_cast<GtkForm*>(self)->FColor;
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       ((c >> 16) & 0xFF) / 255.0);
  cairo_paint(cr);
  return TRUE;
}

void GtkForm::OnAllocate(GtkWidget*, GdkRectangle*, gpointer self) {
  static_cast<GtkForm*>(self)->ScheduleSync();
}

}  // namespace gtkbackend

std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) {
  gtkbackend::RequireInitialized("a window");
  return std::make_unique<gtkbackend::GtkForm>(form);
}
