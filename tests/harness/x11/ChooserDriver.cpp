// SPDX-License-Identifier: GPL-2.0-or-later
#include "ChooserDriver.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <thread>

namespace xdriver {

using namespace std::chrono_literals;

XWindow AwaitOpenDialog(Driver& x, Clock::duration timeout) {
  const XWindow dialog = x.FindWindowByTitle("Open", timeout);
  if (dialog == 0 || !x.Activate(dialog, timeout)) return 0;
  return dialog;
}

void TypeLocation(Driver& x, const std::string& path) {
  x.Type(path.substr(0, 1));
  std::this_thread::sleep_for(700ms);
  x.Type(path.substr(1));
  std::this_thread::sleep_for(300ms);
  x.Sync();
}

std::optional<Point> SelectedRow(Driver& x, XWindow dialog, Clock::duration timeout) {
  // Adwaita's selection colour, in a column right of the places sidebar.
  constexpr Rgb kSelected{0x35, 0x84, 0xE4};
  std::optional<Point> row;
  WaitFor(
      [&] {
        // Only what is on the screen can be read: a dialog may be taller than the screen.
        const Rect area = x.ClientGeometry(dialog);
        const Rect screen = x.ScreenSize();
        const int column = area.x + area.width * 3 / 5;
        const int top = std::max(area.y, 0);
        const int bottom = std::min(area.y + area.height, screen.height);
        if (column < 0 || column >= screen.width || bottom <= top) return false;
        const Image image = x.Grab(Rect{column, top, 1, bottom - top});
        // A row's band, not the one-pixel focus ring of the location field in the same colour.
        constexpr int kRowHeight = 12;
        int first = -1, last = -1;
        for (int y = 0; y < image.Height() && last - first + 1 < kRowHeight; ++y) {
          if (image.At(0, y) != kSelected) {
            first = last = -1;
          } else {
            if (first < 0) first = y;
            last = y;
          }
        }
        if (first < 0 || last - first + 1 < kRowHeight) return false;
        while (last + 1 < image.Height() && image.At(0, last + 1) == kSelected) ++last;
        row = Point{column, top + (first + last) / 2};
        return true;
      },
      timeout);
  return row;
}

Point OpenButton(Driver& x, XWindow dialog) {
  // GTK's dialog lays its buttons out from the right, 6 pixels in, 34 high and about 85 wide.
  const Rect area = x.ClientGeometry(dialog);
  return Point{area.x + area.width - 6 - 40, area.y + area.height - 6 - 17};
}

void ClickAt(Driver& x, const Point& at) {
  // The pointer arrives first, as a hand brings it: a list takes a press only where it knows
  // the pointer is.
  x.MovePointer(at.x, at.y);
  x.Sync();
  std::this_thread::sleep_for(100ms);
  x.Click(at.x, at.y);
}

void DoubleClick(Driver& x, const Point& at) {
  ClickAt(x, at);
  x.Click(at.x, at.y);
}

std::set<XWindow> ViewableTopWindows(Driver& x) {
  Display* display = static_cast<Display*>(x.NativeDisplay());
  std::set<XWindow> found;
  for (const XWindow w : x.Children(DefaultRootWindow(display)))
    if (x.Viewable(w)) found.insert(w);
  return found;
}

void PressInTurn(Driver& x, std::initializer_list<const char*> combos) {
  for (const char* combo : combos) {
    x.Press(combo);
    std::this_thread::sleep_for(300ms);
  }
}

}  // namespace xdriver
