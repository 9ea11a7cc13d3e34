// SPDX-License-Identifier: GPL-2.0-or-later
// What a form window tells its form besides keys and geometry: a file dropped on it (XDND with
// a text/uri-list, as file managers drag files) and its first showing.
#include <cstring>
#include <string>

#include "Callbacks.h"
#include "GtkForm.h"

namespace gtkbackend {

namespace {
constexpr char kUriList[] = "text/uri-list";

// A file of this machine, as the bytes of its name; empty for an address of another kind or of
// another host. A name that is not UTF-8 is percent-encoded in the address and comes back whole.
std::string LocalFileName(const char* uri) {
  gchar* host = nullptr;
  gchar* name = g_filename_from_uri(uri, &host, nullptr);
  std::string result;
  if (name != nullptr && (host == nullptr || std::strcmp(host, "localhost") == 0 ||
                          std::strcmp(host, g_get_host_name()) == 0)) {
    result = name;
  }
  g_free(name);
  g_free(host);
  return result;
}
}  // namespace

void GtkForm::AcceptDrops() {
  GtkTargetEntry target{const_cast<gchar*>(kUriList), 0, 0};
  // The drop itself is ours: the source learns whether the file was taken.
  gtk_drag_dest_set(
      FWindow, static_cast<GtkDestDefaults>(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_HIGHLIGHT),
      &target, 1, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(FWindow, "drag-drop", G_CALLBACK((Guarded<OnDragDrop, FALSE>)), this);
  g_signal_connect(FWindow, "drag-data-received", G_CALLBACK(Guarded<OnDragDataReceived>), this);
}

gboolean GtkForm::OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                             gpointer) {
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target == GDK_NONE) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  gtk_drag_get_data(widget, context, target, time);
  return TRUE;
}

// The first address of the list is the one played. The drag ends before the form hears of it,
// so that the file manager is not held while the file is probed.
void GtkForm::OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint,
                                 GtkSelectionData* data, guint, guint time, gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  std::string name;
  if (gchar** uris = gtk_selection_data_get_uris(data); uris != nullptr) {
    if (uris[0] != nullptr) name = LocalFileName(uris[0]);
    g_strfreev(uris);
  }
  gtk_drag_finish(context, !name.empty(), FALSE, time);
  if (!name.empty()) FormBackend::NativeDropFile(form->FForm, FileNameToString(name));
}

// From an idle after the map, so that the configure events of the mapping have been read first.
void GtkForm::ReportShown() {
  if (FShownReported) return;
  FShownReported = true;
  FShownIdle.Idle(OnShownIdle, this);
}

void GtkForm::OnShownIdle(gpointer self) {
  auto* form = static_cast<GtkForm*>(self);
  FormBackend::NativeShown(form->FForm);
}

}  // namespace gtkbackend
