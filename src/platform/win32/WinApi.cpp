// SPDX-License-Identifier: GPL-2.0-or-later
// The window services the program calls by their Win32 names reach the linked backend (see
// WinApi.h); this backend hands them to user32 and shell32 unchanged. The message box is with
// the dialogs (Dialogs.cpp), as in every backend.
#include "../WinApi.h"

#undef SetWindowPos
#undef SetActiveWindow
#undef ShellExecuteW
#undef SetTimer
#undef KillTimer
#undef SetThreadExecutionState

BOOL VidorraSetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
}

HWND VidorraSetActiveWindow(HWND window) { return ::SetActiveWindow(window); }

HINSTANCE VidorraShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR directory, int showCommand) {
  return ::ShellExecuteW(owner, operation, file, parameters, directory, showCommand);
}

UINT_PTR VidorraSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  return ::SetTimer(window, id, elapse, procedure);
}

BOOL VidorraKillTimer(HWND window, UINT_PTR id) { return ::KillTimer(window, id); }

EXECUTION_STATE VidorraSetThreadExecutionState(EXECUTION_STATE flags) {
  return ::SetThreadExecutionState(flags);
}
