// SPDX-License-Identifier: GPL-2.0-or-later
// The application and screen services on GTK 3 over X11: start-up, the event loop, the cursor,
// the desktop and its density, the program's icon.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GtkForm.h"
#include "Units.h"
#include "X11Calls.h"
// After the layer's headers, which define TRUE and FALSE their own way.
#include <glib-unix.h>

namespace {
bool gInitialized = false;
bool gQuitPending = false;
}  // namespace

namespace gtkbackend {
void RequireInitialized(const char* what) {
  if (gInitialized) return;
  throw Exception(std::string(what) + " needs the application initialised first");
}
}  // namespace gtkbackend

namespace native {

// The program's icon, named as the program: from the icon theme once installed, otherwise from
// the images in icons/ beside the executable (a build tree, a staged install).
void SetProgramIcon() {
  const std::string exe = StringToFileName(ExeName());
  const std::string name = exe.substr(exe.find_last_of('/') + 1);
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name.c_str())) {
    gtk_window_set_default_icon_name(name.c_str());
    return;
  }
  const std::string dir = exe.substr(0, exe.find_last_of('/') + 1) + "icons/";
  GList* images = nullptr;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string file = dir + name + "-" + std::to_string(size) + ".png";
    if (GdkPixbuf* image = gdk_pixbuf_new_from_file(file.c_str(), nullptr))
      images = g_list_append(images, image);
  }
  if (images == nullptr) return;
  gtk_window_set_default_icon_list(images);
  g_list_free_full(images, g_object_unref);
}

// SIGTERM, SIGINT and SIGHUP end the program as Exit does: the loop ends, the forms are
// destroyed, and so the player is stopped. Their default would end the program at once. The
// application is told, as Exit tells it, so that a file being loaded gives up at once too. A
// dialog that is open is answered as its close button answers it, so that the program does not
// wait for the user first.
gboolean OnEndSignal(gpointer /*data*/) {
  Application->Terminate();
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

void Initialize() {
  if (gInitialized) return;
  // The player draws into an X window of ours.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    ReportLayerProblem(std::string("cannot open the X display ") +
                       (display != nullptr && *display != '\0' ? display : "(DISPLAY is not set)"));
    std::exit(1);
  }
  SetProgramIcon();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, OnEndSignal, nullptr);
  gInitialized = true;
}

// The title is the class of the program's windows too (WM_CLASS), which docks and task switchers
// match to the desktop entry's StartupWMClass: it then holds whatever name the program was
// started by.
void SetTitle(const String& title) {
  g_set_application_name(StringToUtf8(title).c_str());
  gdk_set_program_class(StringToUtf8(title).c_str());
}

void RunLoop() {
  gtkbackend::RequireInitialized("the event loop");
  if (gQuitPending) {
    gQuitPending = false;
    return;
  }
  gtk_main();
}

void Quit() {
  if (gInitialized && gtk_main_level() > 0)
    gtk_main_quit();
  else
    gQuitPending = true;
}

void ProcessMessages() {
  gtkbackend::RequireInitialized("message handling");
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  // Whatever the server still owes for the requests just sent is handled too.
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void SetCursor(TCursor cursor) {
  gtkbackend::RequireInitialized("the cursor");
  GdkDisplay* display = gdk_display_get_default();
  GdkCursor* shape = nullptr;
  if (cursor == crHourGlass) {
    shape = gdk_cursor_new_from_name(display, "wait");
    if (shape == nullptr) shape = gdk_cursor_new_for_display(display, GDK_WATCH);
  }
  for (gtkbackend::GtkForm* form : gtkbackend::Forms()) form->SetCursor(shape);
  if (shape != nullptr) g_object_unref(shape);
  // The program blocks right after setting the hourglass; it must show before that.
  gdk_display_flush(display);
}

void Desktop(int& left, int& top, int& width, int& height) {
  gtkbackend::RequireInitialized("the screen");
  left = 0;
  top = 0;
  x11::ScreenSize(width, height);
  const int scale = gtkbackend::DesktopScale();
  width = gtkbackend::units::ToLogical(width, scale);
  height = gtkbackend::units::ToLogical(height, scale);
}

// GDK reads the window manager's _NET_WORKAREA for the primary monitor, in logical pixels.
void WorkArea(int& left, int& top, int& width, int& height) {
  gtkbackend::RequireInitialized("the screen");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return Desktop(left, top, width, height);
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  left = area.x;
  top = area.y;
  width = area.width;
  height = area.height;
}

namespace {
TMonitorRect FromGdk(const GdkRectangle& r) { return TMonitorRect{r.x, r.y, r.width, r.height}; }
}  // namespace

// GDK's monitors, in logical pixels already. Their work areas come from the window manager
// (_GTK_WORKAREAS, or _NET_WORKAREA for the primary one); a monitor it tells nothing of has its
// whole bounds.
std::vector<TMonitor> Monitors() {
  gtkbackend::RequireInitialized("the screen");
  GdkDisplay* display = gdk_display_get_default();
  std::vector<TMonitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor == nullptr) continue;
    GdkRectangle bounds{}, work{};
    gdk_monitor_get_geometry(monitor, &bounds);
    gdk_monitor_get_workarea(monitor, &work);
    TMonitor m;
    m.Primary = gdk_monitor_is_primary(monitor) != FALSE;
    m.BoundsRect = FromGdk(bounds);
    m.WorkareaRect = FromGdk(work);
    monitors.push_back(m);
  }
  // X11 may name no primary output; the first then stands for it, as GDK's own fallback does.
  if (!monitors.empty() &&
      std::none_of(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; }))
    monitors.front().Primary = true;
  return monitors;
}

int ScreenPixelsPerInch() {
  gtkbackend::RequireInitialized("the screen");
  const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
  return dpi > 0 ? static_cast<int>(std::lround(dpi)) : 96;
}

}  // namespace native
