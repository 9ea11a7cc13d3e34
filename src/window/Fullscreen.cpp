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

  // Every match is clicked (a key beyond the shortcut range gives 0, which matches none). Exit
  // may be among them: Close only ends the loop, and the form lives on until the event loop has
  // returned, so the clicks may go on.
  for (TMenuItem* item : MainMenu->ShortCutItems(ShortCut(Key, Shift))) item->Click();
}
