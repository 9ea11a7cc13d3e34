// SPDX-License-Identifier: GPL-2.0-or-later
#include "OpenButton.h"

namespace {

// Registered by this name, unique among the process's types.
struct VidorraOpenButton {
  GtkButton parent;
  // The dialog the button sits in; it outlives its buttons.
  GtkFileChooser* chooser;
};
struct VidorraOpenButtonClass {
  GtkButtonClass parentClass;
};

G_DEFINE_TYPE(VidorraOpenButton, vidorra_open_button, GTK_TYPE_BUTTON)

// What the chooser would answer is an existing file, not a folder or a name still to be found.
bool NamesExistingFile(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr) return false;
  const GFileType type = g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr);
  g_object_unref(file);
  return type == G_FILE_TYPE_REGULAR;
}

void OpenButtonActivate(GtkButton* button) {
  auto* self = reinterpret_cast<VidorraOpenButton*>(button);
  if (self->chooser != nullptr && NamesExistingFile(self->chooser)) {
    gtk_button_clicked(button);
    return;
  }
  GTK_BUTTON_CLASS(vidorra_open_button_parent_class)->activate(button);
}

void vidorra_open_button_class_init(VidorraOpenButtonClass* klass) {
  GTK_BUTTON_CLASS(klass)->activate = OpenButtonActivate;
}

void vidorra_open_button_init(VidorraOpenButton* self) { self->chooser = nullptr; }

}  // namespace

namespace gtkbackend {
GtkWidget* NewOpenButton(GtkFileChooser* chooser, const char* mnemonicLabel) {
  GtkWidget* widget = GTK_WIDGET(g_object_new(vidorra_open_button_get_type(), "label",
                                              mnemonicLabel, "use-underline", TRUE, nullptr));
  reinterpret_cast<VidorraOpenButton*>(widget)->chooser = chooser;
  return widget;
}
}  // namespace gtkbackend
