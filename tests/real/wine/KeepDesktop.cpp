// SPDX-License-Identifier: GPL-2.0-or-later
// Holds Wine's desktop for a whole test run. Wine ends its desktop process a moment after the
// last program on it has gone and starts a new one for the next; the new one inherits the
// standard handles of the program that started it, which may be a test's output, and ctest then
// waits for that process to end. Started first, with no standard handles of a test's, this keeps
// the one desktop process alive until the run's Wine server is stopped.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // A message-only window ties this process to the desktop, and can never be shown, take the
  // focus or become the foreground window.
  if (!CreateWindowExW(0, L"STATIC", L"desktop keeper", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                       instance, nullptr))
    return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
