// SPDX-License-Identifier: GPL-2.0-or-later
// The application's services over the in-memory window system: no loop, a recorded cursor, a
// configured screen.
#include <functional>
#include <string>
#include <vector>

#include "HeadlessState.h"

using namespace headless::detail;

namespace native {
void Initialize() {}
void SetTitle(const String&) {}
// Tests drive every event themselves; Application->Terminated() tells them the loop would end.
void RunLoop() {}
void Quit() {}
void ProcessMessages() {
  State& state = TheState();
  state.Events.emplace_back("process");
  // Taken first: what these actions queue waits for the next call.
  std::vector<std::function<void()>> waiting = std::move(state.Input);
  state.Input.clear();
  for (const std::function<void()>& action : waiting) action();
}
void SetCursor(TCursor cursor) {
  TheState().Events.push_back("cursor:" + std::to_string(static_cast<int>(cursor)));
}
void Desktop(int& left, int& top, int& width, int& height) {
  const Settings& c = TheState().Config;
  left = c.DesktopLeft;
  top = c.DesktopTop;
  width = c.DesktopWidth;
  height = c.DesktopHeight;
}
void WorkArea(int& left, int& top, int& width, int& height) {
  const Settings& c = TheState().Config;
  if (!c.WorkArea) return Desktop(left, top, width, height);
  left = (*c.WorkArea)[0];
  top = (*c.WorkArea)[1];
  width = (*c.WorkArea)[2];
  height = (*c.WorkArea)[3];
}
int ScreenPixelsPerInch() { return TheState().Config.Ppi; }
std::vector<TMonitor> Monitors() {
  const Settings& c = TheState().Config;
  if (!c.Monitors.empty()) return c.Monitors;
  TMonitor whole;
  whole.Primary = true;
  Desktop(whole.BoundsRect.Left, whole.BoundsRect.Top, whole.BoundsRect.Width,
          whole.BoundsRect.Height);
  WorkArea(whole.WorkareaRect.Left, whole.WorkareaRect.Top, whole.WorkareaRect.Width,
           whole.WorkareaRect.Height);
  return {whole};
}
}  // namespace native
