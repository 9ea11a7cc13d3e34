// SPDX-License-Identifier: GPL-2.0-or-later
// The Win32 window functions over the in-memory window system; the message box is with the
// dialogs (Dialogs.cpp), as in every backend.
#include "../WinApi.h"

#include "HeadlessState.h"

using namespace headless::detail;

// Records what the program asks of the window system in the shared State, where tests read it, and
// applies the effect to the window records. The window and shell calls are logged before the
// handle is checked, so failed ones show too. An unknown window is reported through
// ReportLayerProblem, except in KillTimer, which just returns FALSE.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  TheState().WindowPosCalls.push_back({window, insertAfter, x, y, cx, cy, flags});
  WindowRecord* record = Lookup(window);
  if (record == nullptr) {
    ReportLayerProblem("SetWindowPos: no such window");
    return FALSE;
  }
  headless::WindowState& s = record->State;
  if (insertAfter == HWND_TOPMOST) s.Topmost = true;
  if (insertAfter == HWND_NOTOPMOST) s.Topmost = false;
  // The flags are negative: SWP_NOMOVE alone resizes to cx, cy and keeps the recorded position.
  // With both flags set, Place is not called.
  const bool move = (flags & SWP_NOMOVE) == 0, size = (flags & SWP_NOSIZE) == 0;
  if (move || size) {
    Place(*record, move ? x : s.Left, move ? y : s.Top, size ? cx : s.Width, size ? cy : s.Height,
          true, true);
  }
  return TRUE;
}

HWND SetActiveWindow(HWND window) {
  State& state = TheState();
  state.ActivateCalls.push_back(window);
  if (Lookup(window) == nullptr) {
    ReportLayerProblem("SetActiveWindow: no such window");
    return nullptr;
  }
  // Null when no window was active before, the same value as on failure.
  const HWND previous = state.Active;
  state.Active = window;
  return previous;
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand) {
  TheState().ShellCalls.push_back(
      {owner, Text(operation), Text(file), Text(parameters), Text(directory), showCommand});
  // Above 32 is success.
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  if (procedure == nullptr || Lookup(window) == nullptr) {
    ReportLayerProblem("SetTimer: a window of ours and a procedure are needed");
    return 0;
  }
  // Keyed by window and id, so setting the same pair again replaces its interval and procedure.
  TheState().Timers[{window, id}] = {window, id, elapse, procedure};
  return id;
}

BOOL KillTimer(HWND window, UINT_PTR id) { return TheState().Timers.erase({window, id}) > 0; }

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
  State& state = TheState();
  state.ExecutionStates.push_back(flags);
  const EXECUTION_STATE previous = state.ExecutionState;
  // Without ES_CONTINUOUS the call is only logged, and the next call still returns the older
  // state.
  if ((flags & ES_CONTINUOUS) != 0) state.ExecutionState = flags;
  return previous;
}
