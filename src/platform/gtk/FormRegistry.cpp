// SPDX-License-Identifier: GPL-2.0-or-later
// The registry of the GTK backend's form windows: finding a form by its handle, and where a
// dialog goes.
#include <algorithm>
#include <vector>

#include "GtkForm.h"

namespace gtkbackend {

namespace {
std::vector<GtkForm*> gForms;
}  // namespace

void Register(GtkForm* form) { gForms.push_back(form); }

void Unregister(GtkForm* form) {
  gForms.erase(std::remove(gForms.begin(), gForms.end(), form), gForms.end());
}

const std::vector<GtkForm*>& Forms() { return gForms; }

GtkForm* FindForm(HWND handle) {
  for (GtkForm* form : gForms)
    if (handle != nullptr && form->Handle() == handle) return form;
  return nullptr;
}

FormWindow Find(HWND handle) {
  if (GtkForm* form = FindForm(handle)) return FormWindow{&form->Form(), form->Toplevel()};
  return {};
}

GtkWindow* DialogParent(HWND owner) {
  if (GtkForm* form = FindForm(owner)) return form->Toplevel();
  if (TForm* main = Application->MainForm())
    if (GtkForm* form = FindForm(main->Handle())) return form->Toplevel();
  return gForms.empty() ? nullptr : gForms.front()->Toplevel();
}

}  // namespace gtkbackend
