// SPDX-License-Identifier: GPL-2.0-or-later
// The headless window system's state, shared by its source files. Internal to the backend.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <optional>

#include "../common/Native.h"
#include "HeadlessHooks.h"

namespace headless::detail {

struct WindowRecord {
  TForm* Form = nullptr;
  WindowState State;
};

struct Settings {
  Frame WindowFrame;
  int DesktopLeft = 0, DesktopTop = 0, DesktopWidth = 1024, DesktopHeight = 768;
  // Empty: the work area is the whole desktop.
  std::optional<std::array<int, 4>> WorkArea;
  // Empty: one monitor, the desktop and its work area.
  std::vector<TMonitor> Monitors;
  int Ppi = 96;
  Clamp SizeClamp;
};

struct State {
  Settings Config;
  std::map<HWND, WindowRecord> Windows;
  HWND Active = nullptr;
  std::vector<std::string> Events;
  std::vector<Message> Messages;
  std::vector<WindowPosCall> WindowPosCalls;
  std::vector<ShellCall> ShellCalls;
  std::vector<HWND> ActivateCalls;
  std::deque<std::optional<String>> OpenAnswers;
  std::vector<OpenDialogShown> OpenDialogs;
  std::map<std::pair<HWND, UINT_PTR>, TimerRecord> Timers;
  std::vector<EXECUTION_STATE> ExecutionStates;
  EXECUTION_STATE ExecutionState = ES_CONTINUOUS;
  std::vector<std::function<void()>> Input;
};

State& TheState();
// Nothing for a handle that is not a live window.
WindowRecord* Lookup(HWND window);

// A text a Win32 call was given; none reads as empty.
inline String Text(LPCWSTR text) {
  return text ? String(reinterpret_cast<const char16_t*>(text)) : String();
}
TFrameExtents ExtentsFor(TBorderStyle style, const TMainMenu* menu);

// Gives the window these outer bounds, through the clamp when the program asked for them, and
// reports them to the form when they differ from the request or report is set.
void Place(WindowRecord& window, int left, int top, int width, int height, bool clamp, bool report);
// Maximises or restores the window as the window system does, whoever asks, and reports it.
void ChangeWindowState(WindowRecord& window, TWindowState state);

}  // namespace headless::detail
