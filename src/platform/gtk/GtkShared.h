// SPDX-License-Identifier: GPL-2.0-or-later
// What the GTK backend's files share: the menu bar mirror and the check that GTK is running.
#pragma once

#include <cstdint>
#include <memory>

// clang-format off
// The layer first: GLib then defines TRUE and FALSE as macros over the layer's constants.
#include "../common/Native.h"
#include <gtk/gtk.h>
// clang-format on

// The GtkMenuBar shown for one TMainMenu. While it lives, it follows the menu's changes.
class GtkMenuBarMirror {
 public:
  // listen: follow later changes of the items through the menu's OnChange.
  GtkMenuBarMirror(TMainMenu& menu, bool listen);
  ~GtkMenuBarMirror();
  GtkMenuBarMirror(const GtkMenuBarMirror&) = delete;
  GtkMenuBarMirror& operator=(const GtkMenuBarMirror&) = delete;

  GtkWidget* Widget() const;
  TMainMenu* Menu() const;
  // The bar's natural height, the one a vertical box gives it.
  int NaturalHeight() const;
  // The narrowest the bar can be: GTK holds the window at least this wide.
  int MinimumWidth() const;
  // False once items were added to or removed from the menu after the bar was built.
  bool MatchesMenu() const;

  struct State;

 private:
  std::shared_ptr<State> FState;
};

namespace gtkbackend {
// Fails loudly when the application was not initialised.
void RequireInitialized(const char* what);
}  // namespace gtkbackend
