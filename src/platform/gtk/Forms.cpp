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
#include "Keys.h"
#include "Units.h"
#include "X11Calls.h"

namespace gtkbackend {

namespace {

// The window manager named another window active: one of ours in full screen that it names,
// but left without the keyboard, takes the keyboard itself. xfwm4 does that to a window kept
// above the others once another window closes: F11 and Escape would reach no one.
void ActiveWindowChanged(unsigned long time) {
  for (GtkForm* form : Forms()) form->ActiveWindowChanged(time);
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
  // The timers and idles go with their members.
  g_signal_handlers_disconnect_by_data(FWindow, this);
  g_signal_handlers_disconnect_by_data(FArea, this);
  FMenuBar.reset();
  gtk_widget_destroy(FWindow);
}

unsigned long GtkForm::ToplevelXid() const { return x11::XidOf(gtk_widget_get_window(FWindow)); }

int GtkForm::MenuHeight() const {
  return FMenuAttached && FMenuBar ? FMenuBar->NaturalHeight() : 0;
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

gboolean GtkForm::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    if (form->FHolds.Has(Hold::MaximizedAgain) && form->Maximized()) form->EndMaximizedWait();
    if (form->Maximized()) {
      if (form->FHolds.Has(Hold::Restore)) form->EndRestoreWait();
    } else if (form->FMaximizedPlacement && !form->FullScreenInPlay() &&
               !form->FRestoreTimer.Armed()) {
      form->FHolds.Add(Hold::Restore);
      form->FRestoreTimer.After(kRequestTimeoutMs, OnRestoreTimeout, form);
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
  FHolds.Set(Hold::Map, !gtk_widget_get_mapped(FWindow));
  gtk_widget_show(FWindow);
  gtk_window_present(GTK_WINDOW(FWindow));
}

void GtkForm::SetCursor(GdkCursor* cursor) {
  if (GdkWindow* window = gtk_widget_get_window(FWindow)) gdk_window_set_cursor(window, cursor);
  if (GdkWindow* area = gtk_widget_get_window(FArea)) gdk_window_set_cursor(area, cursor);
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

gboolean GtkForm::OnMap(GtkWidget*, GdkEvent*, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  if (form->FHolds.Has(Hold::Map)) {
    form->FHolds.Remove(Hold::Map);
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
