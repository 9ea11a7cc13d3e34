// SPDX-License-Identifier: GPL-2.0-or-later
// The application's services over Win32: the message loop, the cursor, the screen.
#include <vector>

#include "../common/Native.h"
#include "Win32.h"
// After <windows.h>, which it needs.
#include <commctrl.h>

namespace {
bool gQuit = false;
TCursor gCursor = crDefault;
}  // namespace

TCursor win32::Cursor() { return gCursor; }

namespace native {

void Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  win32::RegisterWindowClass();
}

// With MainFormOnTaskbar the main window is the taskbar's; the title has no window of its own.
void SetTitle(const String&) {}

void RunLoop() {
  MSG msg;
  while (!gQuit && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Ready for another run: the request is used up, and so is the quit message it posted.
  gQuit = false;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

void Quit() {
  gQuit = true;
  PostQuitMessage(0);
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for the loop that is waiting on it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void SetCursor(TCursor cursor) {
  gCursor = cursor;
  ::SetCursor(LoadCursorW(nullptr, cursor == crHourGlass ? IDC_WAIT : IDC_ARROW));
}

void Desktop(int& left, int& top, int& width, int& height) {
  left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

void WorkArea(int& left, int& top, int& width, int& height) {
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    // No work area to be had: the primary screen is the next best bounds.
    area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  left = area.left;
  top = area.top;
  width = area.right - area.left;
  height = area.bottom - area.top;
}

namespace {
TMonitorRect FromRect(const RECT& r) {
  return TMonitorRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    TMonitor m;
    m.Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    m.BoundsRect = FromRect(info.rcMonitor);
    m.WorkareaRect = FromRect(info.rcWork);
    reinterpret_cast<std::vector<TMonitor>*>(list)->push_back(m);
  }
  return TRUE;
}
}  // namespace

// In the system's order; rcWork leaves out the task bar and docked bars on each one.
std::vector<TMonitor> Monitors() {
  std::vector<TMonitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return ppi;
}

}  // namespace native
