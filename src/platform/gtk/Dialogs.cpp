// SPDX-License-Identifier: GPL-2.0-or-later
// The open-file dialog and the message dialogs on GTK.
#include "../Dialogs.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "../WinApi.h"
#include "FormRegistry.h"
#include "GtkDialogs.h"
#include "OpenButton.h"

// File filter patterns match case on GTK, so each ASCII letter outside brackets becomes a class of
// both its cases: "*.mp4" turns into "*.[mM][pP]4".
std::string CaseInsensitiveGlob(const std::string& glob) {
  // Windows matches "*.*" against names without a dot too.
  if (glob == "*.*") return "*";
  std::string result;
  bool inClass = false;
  for (const char c : glob) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Letters inside a class are copied as they stand, since a class cannot hold another: "[ab]c"
    // gives "[ab][cC]".
    if (c == '[') inClass = true;
    if (c == ']') inClass = false;
    // Bytes from 0x80 up belong to longer UTF-8 characters; wrapping one in brackets would tear
    // its character apart.
    if (!inClass && std::isalpha(u) && u < 0x80) {
      result += '[';
      result += static_cast<char>(std::tolower(u));
      result += static_cast<char>(std::toupper(u));
      result += ']';
    } else {
      result += c;
    }
  }
  return result;
}

// The extension comes without its dot, which is added here. Only the last path component is
// searched for a dot: "/a.b/clip" with "mkv" gives "/a.b/clip.mkv". A name that already exists as
// typed is kept, so a file without an extension can still be opened.
std::string WithDefaultExt(const std::string& fileName, const std::string& defaultExt) {
  if (defaultExt.empty() || fileName.empty()) return fileName;
  const std::size_t slash = fileName.rfind('/');
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (base.find('.') != std::string::npos || g_file_test(fileName.c_str(), G_FILE_TEST_EXISTS))
    return fileName;
  return fileName + "." + defaultExt;
}

namespace {
// The folder of the file chosen last in this run: the next Open dialog starts there, as the
// system's own dialog does on Windows. Never stored.
std::string gLastFolder;

// A null owner or one that is no form gives a null handle, for which DialogParent falls back to
// the main form or the first registered one.
HWND OwnerHandle(TObject* owner) {
  if (auto* form = dynamic_cast<TForm*>(owner)) return form->Handle();
  return nullptr;
}

const char* MessageIconName(GtkMessageType type) {
  switch (type) {
    case GTK_MESSAGE_ERROR:
      return "dialog-error";
    case GTK_MESSAGE_WARNING:
      return "dialog-warning";
    case GTK_MESSAGE_INFO:
      return "dialog-information";
    case GTK_MESSAGE_QUESTION:
      return "dialog-question";
    default:
      return nullptr;
  }
}

// GTK's message type for each icon the layer knows.
GtkMessageType MessageKind(TMessageIcon icon) {
  switch (icon) {
    case TMessageIcon::None:
      break;
    case TMessageIcon::Error:
      return GTK_MESSAGE_ERROR;
    case TMessageIcon::Question:
      return GTK_MESSAGE_QUESTION;
    case TMessageIcon::Warning:
      return GTK_MESSAGE_WARNING;
    case TMessageIcon::Information:
      return GTK_MESSAGE_INFO;
  }
  // None ends up here too, and MessageIconName has no icon for this type, so RunMessage adds no
  // image.
  return GTK_MESSAGE_OTHER;
}

// One modal message with a single OK button.
void RunMessage(GtkWindow* parent, GtkMessageType type, const std::string& title,
                const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // GTK 3 draws no icon in a message dialog any more; the icon theme's goes beside the text,
  // in the row that holds it.
  if (const char* icon = MessageIconName(type)) {
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GtkWidget* row = gtk_widget_get_parent(area);
    if (GTK_IS_BOX(row)) {
      GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
      gtk_widget_set_valign(image, GTK_ALIGN_START);
      gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
      gtk_box_reorder_child(GTK_BOX(row), image, 0);
      gtk_widget_show(image);
    }
  }
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// GTK's chooser shows its location field when a "/" is typed into its list, and gives the field
// the focus at once; the field is realised only when it is next drawn. A key event that reaches
// it before that (the slash's own release, or a quick typist's next key) is lost with a GTK
// critical. The field is realised for it first.
gboolean RealizeFocusForKey(GtkWidget* window, GdkEventKey* /*event*/, gpointer /*data*/) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  if (focus != nullptr && gtk_widget_get_visible(focus) && !gtk_widget_get_realized(focus))
    gtk_widget_realize(focus);
  return FALSE;
}

// The name the chooser answers, with the dialog's default extension where it names no file as
// it is; empty when it answers none.
std::string ChosenName(GtkFileChooser* chooser, const std::string& defaultExt) {
  gchar* name = gtk_file_chooser_get_filename(chooser);
  if (name == nullptr) return {};
  const std::string path = WithDefaultExt(name, defaultExt);
  g_free(name);
  return path;
}

// A typed name that names nothing keeps the dialog open with the file system's own answer, as an
// Open dialog does for a file that must exist. A name that is there but cannot be looked into (a
// folder that may not be entered) is answered, for the program to tell.
void RefuseMissingFile(GtkDialog* dialog, int response, gpointer defaultExt) {
  if (response != GTK_RESPONSE_ACCEPT) return;
  const std::string path =
      ChosenName(GTK_FILE_CHOOSER(dialog), *static_cast<const std::string*>(defaultExt));
  if (path.empty()) return;
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE,
                                      nullptr, &error);
  g_object_unref(file);
  if (info != nullptr) {
    g_object_unref(info);
    return;
  }
  const bool missing = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
                       g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_DIRECTORY);
  const std::string text = error->message;
  g_error_free(error);
  if (!missing) return;
  g_signal_stop_emission_by_name(dialog, "response");
  RunMessage(GTK_WINDOW(dialog), GTK_MESSAGE_ERROR, "Open", text);
}
}  // namespace

bool TOpenDialog::Execute() {
  gtkbackend::RequireInitialized("the open dialog");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "Open", gtkbackend::DialogParent(OwnerHandle(Owner())), GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // Added as gtk_dialog_add_button adds its own: the chooser's look and default button stay.
  GtkWidget* open = gtkbackend::NewOpenButton(chooser, "_Open");
  gtk_widget_set_can_default(open, TRUE);
  gtk_widget_show(open);
  gtk_dialog_add_action_widget(GTK_DIALOG(dialog), open, GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const auto& [description, patterns] : ParseFilter(Filter())) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, StringToUtf8(description).c_str());
    const std::string globs = StringToUtf8(patterns);
    std::size_t start = 0;
    while (start <= globs.size()) {
      std::size_t end = globs.find(';', start);
      if (end == std::string::npos) end = globs.size();
      const std::string glob = globs.substr(start, end - start);
      if (!glob.empty()) gtk_file_filter_add_pattern(filter, CaseInsensitiveGlob(glob).c_str());
      start = end + 1;
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
  bool placed = false;
  if (!FileName().empty()) {
    const std::string current = StringToFileName(FileName());
    if (g_file_test(current.c_str(), G_FILE_TEST_EXISTS))
      placed = gtk_file_chooser_set_filename(chooser, current.c_str()) != FALSE;
  }
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(RealizeFocusForKey), nullptr);
  g_signal_connect(dialog, "key-release-event", G_CALLBACK(RealizeFocusForKey), nullptr);
  std::string defaultExt = StringToUtf8(DefaultExt());
  g_signal_connect(dialog, "response", G_CALLBACK(RefuseMissingFile), &defaultExt);
  // A folder gone since is left to GTK's default.
  if (!placed && !gLastFolder.empty() && g_file_test(gLastFolder.c_str(), G_FILE_TEST_IS_DIR))
    gtk_file_chooser_set_current_folder(chooser, gLastFolder.c_str());
  bool chosen = false;
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  // Off the screen at once, before the name is read and the dialog's widgets are torn down.
  gtk_widget_hide(dialog);
  gdk_display_flush(gtk_widget_get_display(dialog));
  if (response == GTK_RESPONSE_ACCEPT) {
    const std::string path = ChosenName(chooser, defaultExt);
    if (!path.empty()) {
      gchar* folder = g_path_get_dirname(path.c_str());
      gLastFolder = folder;
      g_free(folder);
      // The name's own bytes, whatever their encoding: the file is found by exactly these.
      SetFileName(FileNameToString(path));
      chosen = true;
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

// Closing the dialog by its window button also gives mrOk, because RunMessage reports no response.
// The last argument is ignored.
int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  gtkbackend::RequireInitialized("a message dialog");
  RequireOkButton(buttons);
  const TMessageLook look = MessageLook(type);
  RunMessage(gtkbackend::DialogParent(nullptr), MessageKind(look.Icon), StringToUtf8(look.Title),
             StringToUtf8(message));
  return mrOk;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  gtkbackend::RequireInitialized("a message box");
  if (!MessageBoxTypeOffered(type)) {
    ReportLayerProblem("MessageBoxW: unsupported message box type " + std::to_string(type));
    return 0;
  }
  if (owner != nullptr && gtkbackend::Find(owner).window == nullptr) {
    ReportLayerProblem("MessageBoxW: the owner is no window of ours");
    return 0;
  }
  const TMessageIcon icon = MessageBoxIcon(type);
  const String message = text != nullptr ? String(text) : String();
  // Windows titles a box without a caption "Error".
  const String title = caption != nullptr ? String(caption) : String(u"Error");
  RunMessage(gtkbackend::DialogParent(owner), MessageKind(icon), StringToUtf8(title),
             StringToUtf8(message));
  return IDOK;
}
