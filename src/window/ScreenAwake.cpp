// SPDX-License-Identifier: GPL-2.0-or-later
// The display stays on while a video plays: nobody touches the keyboard then, and the desktop
// would blank the screen and lock. Asked for when a play run starts; given back when it stops,
// when the next file is opened, when the program ends, and when the player ends by itself.
#include "PlayForm.h"

namespace {
// How often the program looks whether the player is still running: a screen kept on a second
// longer than the video does no harm.
constexpr UINT PlayerCheckInterval = 1000;
constexpr UINT_PTR PlayerCheckTimer = 1;

void CALLBACK PlayerCheckTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (PlayForm != nullptr) PlayForm->CheckPlayerRunning();
}
}  // namespace

void TPlayForm::KeepScreenAwake() {
  if (!FKeepingScreenAwake) SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  FKeepingScreenAwake = true;
  SetTimer(Handle(), PlayerCheckTimer, PlayerCheckInterval, PlayerCheckTimerProc);
}

void TPlayForm::LetScreenSleep() {
  if (!FKeepingScreenAwake) return;
  FKeepingScreenAwake = false;
  KillTimer(Handle(), PlayerCheckTimer);
  SetThreadExecutionState(ES_CONTINUOUS);
}

// Only the request ends here: the played file stays the window's until Close or the next Open.
void TPlayForm::CheckPlayerRunning() {
  DWORD exitCode = 0;
  if (PlayerProcess == nullptr ||
      (GetExitCodeProcess(PlayerProcess, &exitCode) && exitCode != STILL_ACTIVE)) {
    LetScreenSleep();
  }
}
