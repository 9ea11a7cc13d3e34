// SPDX-License-Identifier: GPL-2.0-or-later
// The in-memory window system: windows are records, geometry follows a configurable frame.
#include <algorithm>
#include <cstdint>
#include <string>

#include "HeadlessState.h"

namespace headless::detail {

// Keeps each window as a record in one shared state, keyed by handle, and calls the form back
// directly where a real window system would send events. A HeadlessWindow adds its record when
// constructed and removes it when destroyed; its setters write to that record. Bounds set here
// pass through Place, which reckons the client size from the configured frame, and maximising or
// restoring goes through ChangeWindowState, which ends in Place.
State& TheState() {
  static State state;
  return state;
}

// The pointer stays good while other windows come and go, but not after its own window is
// destroyed.
WindowRecord* Lookup(HWND window) {
  auto& windows = TheState().Windows;
  const auto found = windows.find(window);
  return found == windows.end() ? nullptr : &found->second;
}

// The menu bar counts even for bsNone. With the default frame, a sizeable window with a menu loses
// 16 across and 31 + 8 + 20 = 59 down.
TFrameExtents ExtentsFor(TBorderStyle style, const TMainMenu* menu) {
  const Frame& frame = TheState().Config.WindowFrame;
  TFrameExtents e;
  if (style != bsNone) {
    e.Left = frame.Left;
    e.Top = frame.Caption;
    e.Right = frame.Right;
    e.Bottom = frame.Bottom;
  }
  e.MenuBar = menu != nullptr ? frame.MenuBar : 0;
  if (menu != nullptr) {
    e.MinClientWidth = frame.MinClientWidth;
    e.MinClientHeight = frame.MinClientHeight;
  }
  return e;
}

void Place(WindowRecord& window, int left, int top, int width, int height, bool clamp,
           bool report) {
  WindowState& s = window.State;
  Size granted{width, height};
  if (const Clamp& limit = TheState().Config.SizeClamp; clamp && limit) {
    granted = limit({width, height}, {s.Width, s.Height});
  }
  const TFrameExtents e = ExtentsFor(s.BorderStyle, s.Menu);
  // As a window system does, whoever asks.
  granted.Width = std::max(granted.Width, e.MinClientWidth + e.Left + e.Right);
  // Comes after the clamp, so the menu's minimum wins over a smaller size the clamp granted.
  granted.Height = std::max(granted.Height, e.MinClientHeight + e.Top + e.Bottom + e.MenuBar);
  s.Left = left;
  s.Top = top;
  s.Width = granted.Width;
  s.Height = granted.Height;
  // An outer width of 10 with sides of 8 and 8 would give -6; the client size stops at 0 while the
  // outer size stays 10.
  s.ClientWidth = std::max(granted.Width - e.Left - e.Right, 0);
  s.ClientHeight = std::max(granted.Height - e.Top - e.Bottom - e.MenuBar, 0);
  // A size granted as asked is not reported unless report is set. The comparison is with the
  // request, so a change by the clamp or by the minimum both reach the form.
  if (report || granted != Size{width, height}) {
    FormBackend::NativeBoundsChanged(*window.Form, s.Left, s.Top, s.Width, s.Height, s.ClientWidth,
                                     s.ClientHeight);
  }
}

void ChangeWindowState(WindowRecord& window, TWindowState state) {
  WindowState& s = window.State;
  if (s.State == state) return;
  // Set before the form is told, so a handler asking for the same state again returns at the check
  // above.
  s.State = state;
  FormBackend::NativeWindowStateChanged(*window.Form, state);
  if (state == wsMaximized) {
    // Must be saved before Place overwrites the bounds; restoring reads them back.
    s.NormalLeft = s.Left;
    s.NormalTop = s.Top;
    s.NormalWidth = s.Width;
    s.NormalHeight = s.Height;
    const Settings& c = TheState().Config;
    const std::array<int, 4> area = c.WorkArea.value_or(
        std::array<int, 4>{c.DesktopLeft, c.DesktopTop, c.DesktopWidth, c.DesktopHeight});
    // No clamp, and always reported, since the form did not ask for these bounds. On the default
    // desktop without a menu the client becomes 1008 x 729.
    Place(window, area[0], area[1], area[2], area[3], false, true);
  } else {
    Place(window, s.NormalLeft, s.NormalTop, s.NormalWidth, s.NormalHeight, false, true);
  }
}

}  // namespace headless::detail

namespace {
using namespace headless::detail;

HWND NewHandle() {
  // Never reused, so a stale handle in a test cannot reach a newer window.
  static std::uintptr_t next = 0x10000;
  // Stepping comes before the return, so the first handle is 0x10010 and the next 0x10020.
  next += 0x10;
  return reinterpret_cast<HWND>(next);
}

class HeadlessWindow final : public NativeWindow {
 public:
  explicit HeadlessWindow(TForm& form) : FHandle(NewHandle()) {
    // The lookup creates the record, with WindowState's defaults, so Lookup finds the handle from
    // here on.
    TheState().Windows[FHandle].Form = &form;
  }
  ~HeadlessWindow() override {
    State& state = TheState();
    state.Windows.erase(FHandle);
    // A window's timers end with it, as on Win32.
    std::erase_if(state.Timers, [this](const auto& timer) { return timer.first.first == FHandle; });
    if (state.Active == FHandle) state.Active = nullptr;
  }
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  HWND Handle() const override { return FHandle; }
  void SetCaption(const String& caption) override { Record().State.Caption = caption; }
  void SetColor(TColor color) override { Record().State.Color = color; }
  // The two unnamed arguments are ignored, as Place reckons the client size itself.
  void SetBounds(int left, int top, int width, int height, int, int) override {
    Place(Record(), left, top, width, height, true, false);
  }
  // Only recorded: the client size follows the new style at the next Place. The same holds for
  // SetMenu.
  void SetBorderStyle(TBorderStyle style) override { Record().State.BorderStyle = style; }
  void SetMenu(TMainMenu* menu) override { Record().State.Menu = menu; }
  void SetWindowState(TWindowState state) override { ChangeWindowState(Record(), state); }
  // Answers for the style and menu passed in, not the recorded ones, so it can be asked before
  // either is set.
  TFrameExtents Extents(TBorderStyle style, TMainMenu* menu) const override {
    return ExtentsFor(style, menu);
  }
  void SetTopmost(bool topmost) override { Record().State.Topmost = topmost; }
  void Show() override {
    // Set first, so handlers run by NativeShown find the window visible.
    Record().State.Visible = true;
    FormBackend::NativeShown(*Record().Form);
  }

 private:
  // Looked up afresh on each call; at throws if the record is gone.
  WindowRecord& Record() const { return TheState().Windows.at(FHandle); }
  const HWND FHandle;
};
}  // namespace

std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) {
  return std::make_unique<HeadlessWindow>(form);
}
