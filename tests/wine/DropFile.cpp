// SPDX-License-Identifier: GPL-2.0-or-later
// Drops a file on a window as the shell does: a WM_DROPFILES whose drop handle holds the wide
// path, posted to the window. For the Wine tests.
//   drop-file.exe HWND PATH      HWND as an unsigned decimal; exits 0 once posted
#include <shlobj.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const HWND window =
      reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
  const std::size_t length = std::wcslen(argv[2]);
  // DROPFILES, the name and its zero, and the zero that ends the list.
  const std::size_t size = sizeof(DROPFILES) + (length + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, size);
  if (memory == nullptr) return 1;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), argv[2], length * sizeof(wchar_t));
  GlobalUnlock(memory);
  if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
    GlobalFree(memory);
    return 1;
  }
  // The handle must outlive the message's delivery to the other process.
  Sleep(2000);
  return 0;
}
