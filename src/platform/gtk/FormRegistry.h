// SPDX-License-Identifier: GPL-2.0-or-later
// The registry of the GTK backend's form windows (FormRegistry.cpp): every live one, finding one
// by its handle, and where a dialog goes.
#pragma once

#include <vector>

#include "GtkShared.h"

namespace gtkbackend {

class GtkForm;

// Every live form window, oldest first; a form joins when it is made and leaves when it goes.
void Register(GtkForm* form);
void Unregister(GtkForm* form);
const std::vector<GtkForm*>& Forms();
// The form window whose Handle is handle, or nullptr.
GtkForm* FindForm(HWND handle);
// The form and toplevel whose Handle is handle; both nullptr when it is none of ours.
struct FormWindow {
  TForm* form = nullptr;
  GtkWindow* window = nullptr;
};
FormWindow Find(HWND handle);
// Where dialogs go: the owner's toplevel, else the main form's, else the first form's; may be
// nullptr when no form exists.
GtkWindow* DialogParent(HWND owner);

}  // namespace gtkbackend
