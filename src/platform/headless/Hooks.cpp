// SPDX-License-Identifier: GPL-2.0-or-later
// The tests' side of the in-memory window system.
#include <algorithm>

#include "../common/OsServices.h"
#include "HeadlessState.h"

namespace headless {
using namespace detail;

// Lets a test configure the single shared State, act as the user, and read back what the program
// did. The setters write to its Config, the user actions go through Place, ChangeWindowState or
// FormBackend, and the readers hand out the recorded calls and window states. Reset comes first in
// a fresh case, because settings, logs, scripted answers and timers otherwise carry over from the
// one before.
Clamp SizeLimits(Size min, Size max) {
  return [min, max](Size asked, Size) {
    return Size{std::clamp(asked.Width, min.Width, max.Width),
                std::clamp(asked.Height, min.Height, max.Height)};
  };
}

// Ignores the asked size and answers the current one, so a window with this clamp keeps its size.
Clamp RefuseResize() {
  return [](Size, Size current) { return current; };
}

// Puts the settings back to their defaults and empties the logs and queues. Windows is not
// touched, so records of existing windows stay.
void Reset() {
  State& state = TheState();
  state.Config = Settings{};
  state.Active = nullptr;
  state.Events.clear();
  state.Messages.clear();
  state.WindowPosCalls.clear();
  state.ShellCalls.clear();
  state.ActivateCalls.clear();
  state.OpenAnswers.clear();
  state.OpenDialogs.clear();
  state.Timers.clear();
  state.ExecutionStates.clear();
  // The value the next SetThreadExecutionState call returns as the previous state.
  state.ExecutionState = ES_CONTINUOUS;
  native::SetProgramArguments({});
  state.Input.clear();
}

void SetFrame(const Frame& frame) { TheState().Config.WindowFrame = frame; }

void SetDesktop(int left, int top, int width, int height) {
  Settings& c = TheState().Config;
  c.DesktopLeft = left;
  c.DesktopTop = top;
  c.DesktopWidth = width;
  c.DesktopHeight = height;
}

void SetWorkArea(int left, int top, int width, int height) {
  TheState().Config.WorkArea = std::array<int, 4>{left, top, width, height};
}

// Also derives the desktop and the work area from the list. An empty list is stored, but leaves
// both of those as they were.
void SetMonitors(const std::vector<TMonitor>& monitors) {
  Settings& c = TheState().Config;
  c.Monitors = monitors;
  if (monitors.empty()) return;
  int left = monitors.front().BoundsRect.Left, top = monitors.front().BoundsRect.Top;
  // Starting from the first monitor's corner instead of 0 keeps the origin out of the box when no
  // monitor covers it.
  int right = left, bottom = top;
  for (const TMonitor& m : monitors) {
    left = std::min(left, m.BoundsRect.Left);
    top = std::min(top, m.BoundsRect.Top);
    right = std::max(right, m.BoundsRect.Left + m.BoundsRect.Width);
    bottom = std::max(bottom, m.BoundsRect.Top + m.BoundsRect.Height);
  }
  // The bounding box of the monitors: 1920x1080 at 0,0 and 1280x1024 at -1280,0 give left -1280,
  // top 0, width 3200, height 1080.
  SetDesktop(left, top, right - left, bottom - top);
  const auto primary =
      std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; });
  // Without a monitor marked primary, the first one supplies the work area.
  const TMonitorRect& work = (primary == monitors.end() ? monitors.front() : *primary).WorkareaRect;
  SetWorkArea(work.Left, work.Top, work.Width, work.Height);
}

void SetScreenPpi(int ppi) { TheState().Config.Ppi = ppi; }
void SetClamp(Clamp clamp) { TheState().Config.SizeClamp = std::move(clamp); }

// Gives a copy, so a test must ask again to see later changes; nullopt means the window has no
// record.
std::optional<WindowState> Window(HWND window) {
  if (const WindowRecord* record = Lookup(window)) return record->State;
  return std::nullopt;
}

bool IsTopmost(HWND window) {
  const WindowRecord* record = Lookup(window);
  return record != nullptr && record->State.Topmost;
}

// These references show the live logs: they grow with later calls and are emptied by Reset.
const std::vector<std::string>& Events() { return TheState().Events; }
const std::vector<Message>& Messages() { return TheState().Messages; }
const std::vector<WindowPosCall>& WindowPosCalls() { return TheState().WindowPosCalls; }
const std::vector<ShellCall>& ShellCalls() { return TheState().ShellCalls; }
const std::vector<HWND>& ActivateCalls() { return TheState().ActivateCalls; }

void ScriptOpenDialog(std::optional<String> answer) {
  TheState().OpenAnswers.push_back(std::move(answer));
}
std::size_t PendingOpenDialogAnswers() { return TheState().OpenAnswers.size(); }
const std::vector<OpenDialogShown>& OpenDialogs() { return TheState().OpenDialogs; }

void QueueInput(std::function<void()> action) { TheState().Input.push_back(std::move(action)); }

// Takes the outer size, frame included, and keeps the top left corner. A form whose handle has no
// record makes at() throw.
void UserResize(TForm& form, int width, int height) {
  WindowRecord& record = TheState().Windows.at(form.Handle());
  Place(record, record.State.Left, record.State.Top, width, height, false, true);
}

void UserResizeClient(TForm& form, int clientWidth, int clientHeight) {
  const WindowState& s = TheState().Windows.at(form.Handle()).State;
  const TFrameExtents e = ExtentsFor(s.BorderStyle, s.Menu);
  // Client plus frame: with 8 at left, right and bottom, 30 at top and a menu bar of 20, a 300x200
  // client becomes 316x258.
  UserResize(form, clientWidth + e.Left + e.Right, clientHeight + e.Top + e.Bottom + e.MenuBar);
}

void UserMaximize(TForm& form) {
  ChangeWindowState(TheState().Windows.at(form.Handle()), wsMaximized);
}
void UserRestore(TForm& form) { ChangeWindowState(TheState().Windows.at(form.Handle()), wsNormal); }

void PressKey(TForm& form, std::uint16_t key, TShiftState shift) {
  FormBackend::DispatchKeyDown(form, key, shift);
}

void PressCloseButton(TForm& form) { FormBackend::NativeCloseRequest(form); }

void DropFile(TForm& form, const String& fileName) { FormBackend::NativeDropFile(form, fileName); }

void SetArguments(const std::vector<String>& arguments) {
  // The executable's name goes first, as in argv, so the given arguments start at index 1.
  std::vector<String> all = {native::ExeName()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  native::SetProgramArguments(std::move(all));
}

std::vector<TimerRecord> Timers() {
  std::vector<TimerRecord> timers;
  for (const auto& [key, timer] : TheState().Timers) timers.push_back(timer);
  return timers;
}

// Fires the timers whatever their interval, and leaves them set, so the next call fires them
// again.
void ElapseTimers() {
  // A procedure may kill or set timers: each of those running now is called once.
  for (const TimerRecord& timer : Timers()) {
    // The loop runs over a copy, so a timer killed by an earlier procedure is still in it and must
    // be skipped here.
    if (TheState().Timers.count({timer.Window, timer.Id}) == 0) continue;
    timer.Procedure(timer.Window, WM_TIMER, timer.Id, GetTickCount());
  }
}

const std::vector<EXECUTION_STATE>& ExecutionStateCalls() { return TheState().ExecutionStates; }

}  // namespace headless
