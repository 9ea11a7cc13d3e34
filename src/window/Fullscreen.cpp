// SPDX-License-Identifier: GPL-2.0-or-later
// Full screen and the keyboard: a borderless, menu-less, topmost window over its monitor, and
// the menu's shortcuts served by hand while the menu bar is detached.
#include "PlayForm.h"

namespace {
// Changes the stacking order only.
constexpr UINT StackingOnly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
}  // namespace

void TPlayForm::FullscreenMenuItemClick(TObject* /*Sender*/) {
  if (!PlaybackCommandAllowed()) return;
  FullscreenMenuItem->SetChecked(!FullscreenMenuItem->Checked());
  if (FullscreenMenuItem->Checked()) {
    SetBorderStyle(bsNone);
    FSavedTop = Top();
    FSavedLeft = Left();
    FSavedHeight = Height();
    FSavedWidth = Width();
    // The monitor that holds the window, not the whole desktop: over several monitors the
    // desktop's box has parts no monitor shows, and the picture's middle on a seam.
    const TMonitorRect monitor = Monitor().BoundsRect;
    SetMenu(nullptr);
    SetTop(monitor.Top);
    SetLeft(monitor.Left);
    SetClientHeight(monitor.Height);
    SetClientWidth(monitor.Width);
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, StackingOnly);
  } else {
    SetBorderStyle(bsSizeable);
    SetTop(FSavedTop);
    SetLeft(FSavedLeft);
    SetHeight(FSavedHeight);
    SetWidth(FSavedWidth);
    SetWindowPos(Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, StackingOnly);
    SetMenu(MainMenu);
  }
}

void TPlayForm::FormKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && FullscreenMenuItem->Checked()) FullscreenMenuItem->Click();
  // With the menu attached the platform has already served its shortcuts.
  if (Menu() != nullptr) return;

  // A key beyond the shortcut range gives 0, the value of every item without a shortcut; it
  // must not click them.
  const TShortCut pressed = ShortCut(Key, Shift);
  if (pressed == 0) return;

  // Every match is clicked. Exit may be among them: Close only ends the loop, and the form
  // lives on until the event loop has returned, so the scan may go on.
  TMenuItem* bar = MainMenu->Items();
  for (int i = 0, topCount = bar->Count(); i < topCount; ++i) {
    TMenuItem* top = bar->Items(i);
    for (int j = 0, subCount = top->Count(); j < subCount; ++j) {
      TMenuItem* item = top->Items(j);
      if (item->ShortCut() == pressed) item->Click();
    }
  }
}
