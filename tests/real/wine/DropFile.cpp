// SPDX-License-Identifier: GPL-2.0-or-later
// Drops a file on a window of another process as a file manager does: a WM_DROPFILES whose drop
// handle holds the wide path. A drop handle is memory of the receiving process, so the DROPFILES
// block is written there, and the window's process reads it with DragQueryFileW as any drop.
// For the Wine tests.
//   drop-file.exe HWND PATH      HWND as an unsigned decimal; exits 0 once posted
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const HWND window =
      reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
  DWORD pid = 0;
  if (GetWindowThreadProcessId(window, &pid) == 0) return 1;
  const std::size_t length = std::wcslen(argv[2]);
  // DROPFILES, the name and its zero, and the zero that ends the list.
  std::vector<char> block(sizeof(DROPFILES) + (length + 2) * sizeof(wchar_t), 0);
  auto* drop = reinterpret_cast<DROPFILES*>(block.data());
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(block.data() + sizeof(DROPFILES), argv[2], length * sizeof(wchar_t));

  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return 1;
  void* remote =
      VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  const bool written = remote != nullptr &&
                       WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
  CloseHandle(process);
  if (!written) return 1;
  return PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) ? 0 : 1;
}
