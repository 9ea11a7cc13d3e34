// SPDX-License-Identifier: GPL-2.0-or-later
// The Win32 window functions over the in-memory window system. They are kept together here
// because a Windows build of this backend takes the real ones instead.
#include "HeadlessState.h"

using namespace headless::detail;

namespace {
String Text(LPCWSTR text) {
  return text ? String(reinterpret_cast<const char16_t*>(text)) : String();
}
}  // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  TheState().WindowPosCalls.push_back({window, insertAfter, x, y, cx, cy, flags});
  WindowRecord* record = Lookup(window);
  if (record == nullptr) return FALSE;
  headless::WindowState& s = record->State;
  if (insertAfter == HWND_TOPMOST) s.Topmost = true;
  if (insertAfter == HWND_NOTOPMOST) s.Topmost = false;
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
  if (Lookup(window) == nullptr) return nullptr;
  const HWND previous = state.Active;
  state.Active = window;
  return previous;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const TMessageIcon icon = MessageBoxIcon(type);
  State& state = TheState();
  state.Messages.push_back(
      {headless::MessageKind::MessageBoxW, owner, Text(caption), Text(text), icon, type});
  state.Events.push_back("message:" + StringToUtf8(Text(caption)));
  return IDOK;
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand) {
  TheState().ShellCalls.push_back(
      {owner, Text(operation), Text(file), Text(parameters), Text(directory), showCommand});
  // Above 32 is success.
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
}
