// SPDX-License-Identifier: GPL-2.0-or-later
// Prints what the Win32 side sees of the running programs, for the real-player test under Wine:
// every visible top-level window with its client size and every window below it (which process
// owns it, where it lies in the top window's client area), and for each process of the given
// executable names its parent, command line and current directory. Wine does not show another
// process's child window on the X screen, so the test reads the attachment from here instead.
//
//   window-probe.exe [EXE_NAME...]
// One line per item, handles as unsigned decimals, texts in UTF-8:
//   foreground HWND
//   top HWND PID W H TITLE
//   child HWND PARENT PID X Y W H VISIBLE TEXT
//   process PID PARENT_PID EXE
//   cmdline PID TEXT
//   cwd PID TEXT
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

unsigned long long Number(HWND window) {
  return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window));
}

// Another process's window answers WM_GETTEXT through its message loop; a busy one is skipped.
std::wstring TextOf(HWND window) {
  wchar_t buffer[512] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 1000, &copied)) {
    return {};
  }
  return std::wstring(buffer, static_cast<std::size_t>(copied));
}

DWORD OwnerOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

struct TopWindow {
  HWND handle;
  POINT origin;
};

BOOL CALLBACK PrintChild(HWND child, LPARAM param) {
  const TopWindow& top = *reinterpret_cast<const TopWindow*>(param);
  RECT rect{};
  GetWindowRect(child, &rect);
  std::printf("child %llu %llu %lu %ld %ld %ld %ld %d %s\n", Number(child), Number(GetParent(child)),
              OwnerOf(child), rect.left - top.origin.x, rect.top - top.origin.y,
              rect.right - rect.left, rect.bottom - rect.top, IsWindowVisible(child) ? 1 : 0,
              Utf8(TextOf(child)).c_str());
  return TRUE;
}

BOOL CALLBACK PrintTop(HWND window, LPARAM /*param*/) {
  if (!IsWindowVisible(window)) return TRUE;
  RECT client{};
  GetClientRect(window, &client);
  TopWindow top{window, {0, 0}};
  ClientToScreen(window, &top.origin);
  std::printf("top %llu %lu %ld %ld %s\n", Number(window), OwnerOf(window), client.right,
              client.bottom, Utf8(TextOf(window)).c_str());
  EnumChildWindows(window, PrintChild, reinterpret_cast<LPARAM>(&top));
  return TRUE;
}

// A UNICODE_STRING of another process, read from its memory.
std::wstring RemoteString(HANDLE process, const UNICODE_STRING& text) {
  std::wstring out(text.Length / sizeof(wchar_t), L'\0');
  SIZE_T read = 0;
  if (out.empty() ||
      !ReadProcessMemory(process, text.Buffer, out.data(), text.Length, &read) ||
      read != text.Length) {
    return {};
  }
  return out;
}

// The command line and current directory live in the process parameters that its PEB points to.
// The 32-bit layouts: PEB.ProcessParameters at 0x10; in the parameters, CurrentDirectory.DosPath
// at 0x24 and CommandLine at 0x40.
void PrintProcessStrings(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) return;
  PROCESS_BASIC_INFORMATION basic{};
  ULONG length = 0;
  std::uintptr_t parameters = 0;
  SIZE_T read = 0;
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic),
                                &length) == 0 &&
      ReadProcessMemory(process, reinterpret_cast<const char*>(basic.PebBaseAddress) + 0x10,
                        &parameters, sizeof(parameters), &read)) {
    UNICODE_STRING directory{};
    UNICODE_STRING commandLine{};
    const char* base = reinterpret_cast<const char*>(parameters);
    if (ReadProcessMemory(process, base + 0x40, &commandLine, sizeof(commandLine), &read)) {
      std::printf("cmdline %lu %s\n", pid, Utf8(RemoteString(process, commandLine)).c_str());
    }
    if (ReadProcessMemory(process, base + 0x24, &directory, sizeof(directory), &read)) {
      std::printf("cwd %lu %s\n", pid, Utf8(RemoteString(process, directory)).c_str());
    }
  }
  CloseHandle(process);
}

void PrintProcesses(const std::vector<std::wstring>& names) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    for (const std::wstring& name : names) {
      if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) continue;
      std::printf("process %lu %lu %s\n", entry.th32ProcessID, entry.th32ParentProcessID,
                  Utf8(entry.szExeFile).c_str());
      PrintProcessStrings(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::printf("foreground %llu\n", Number(GetForegroundWindow()));
  EnumWindows(PrintTop, 0);
  PrintProcesses(std::vector<std::wstring>(argv + 1, argv + argc));
  std::fflush(stdout);
  return 0;
}
