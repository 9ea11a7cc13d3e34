// SPDX-License-Identifier: GPL-2.0-or-later
// The Open dialog's accept button.
#pragma once

// clang-format off
#include "../common/Native.h"
#include <gtk/gtk.h>
// clang-format on

namespace gtkbackend {
// A push button with a mnemonic label for the chooser's accept action. GTK's buttons hold a
// keyboard activation for a quarter of a second before they emit "clicked", and the chooser
// activates its accept button once or twice on the way to its answer; this one emits "clicked"
// at once when the chooser names an existing file, and otherwise takes the stock course, so the
// chooser's own steps on a folder or an unknown name stay as they are.
GtkWidget* NewOpenButton(GtkFileChooser* chooser, const char* mnemonicLabel);
}  // namespace gtkbackend
