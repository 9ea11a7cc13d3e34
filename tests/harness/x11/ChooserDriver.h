// SPDX-License-Identifier: GPL-2.0-or-later
// GTK's Open dialog (the file chooser) driven from outside as a user drives it, for the tests and
// the benchmarks alike.
#pragma once

#include <initializer_list>
#include <optional>
#include <set>
#include <string>

#include "XDriver.h"

namespace xdriver {

struct Point {
  int x = 0, y = 0;
};

// The dialog titled "Open", active; 0 when it did not come within the timeout.
XWindow AwaitOpenDialog(Driver& x, Clock::duration timeout);
// Types an absolute path into the location field: the first "/" opens the field, the rest goes
// into it once it is there, and the completion it offers settles. Return is the caller's.
void TypeLocation(Driver& x, const std::string& path);
// The middle of the file list's selected row (the theme's selection colour), once one shows.
std::optional<Point> SelectedRow(Driver& x, XWindow dialog, Clock::duration timeout);
// The middle of the Open button: the last of the buttons in the dialog's bottom-right corner.
Point OpenButton(Driver& x, XWindow dialog);
// A click once the pointer is there.
void ClickAt(Driver& x, const Point& at);

// The viewable windows straight under the root: menus pop up there.
std::set<XWindow> ViewableTopWindows(Driver& x);
// Keys pressed one by one, with time for a menu to open between them.
void PressInTurn(Driver& x, std::initializer_list<const char*> combos);

}  // namespace xdriver
