// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows figures, under Wine with the real mplayer.exe beside this program:
//   wine_bench probe FILE RUNS       ProbeFile on the headless backend (real Win32 processes and
//                                    pipes) against a bare "mplayer.exe -identify" of the file,
//                                    measured in turns
//   wine_bench startup PROGRAM RUNS  vidorra.exe's start to its window shown
// FILE and PROGRAM are Windows paths.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "PlayForms.h"
#include "PlayerContract.h"

namespace {

using bench::Clock;

std::wstring Wide(const String& text) { return std::wstring(text.begin(), text.end()); }

// Runs the command line hidden and reads its output to the end through a pipe, as any caller
// that wants the identify lines does, then waits for its end.
bool RunHidden(std::wstring commandLine) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                      NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return started;
}

int Probe(const String& file, int runs) {
  Application->Initialize();
  Application->SetTitle(u"Vidorra");
  Application->CreateForm(PlayForm);
  const std::wstring bare = L"\"" + Wide(PlayerExePath(AppDir)) + L"\"" + Wide(PlayerIdentifyOptions) +
                            L" \"" + Wide(file) + L"\"";
  bench::Series probe, identify;
  int width = 0, height = 0;
  for (int run = 0; run <= runs; ++run) {
    // Run 0 warms the caches and is not counted; the order alternates.
    for (int side = 0; side < 2; ++side) {
      const auto start = Clock::now();
      if ((side == 0) == (run % 2 == 0)) {
        PlayForm->FVideoWidth = PlayForm->FVideoHeight = 0;
        if (!PlayForm->ProbeFile(file)) {
          std::fprintf(stderr, "wine_bench: the probe failed\n");
          return 1;
        }
        width = PlayForm->FVideoWidth;
        height = PlayForm->FVideoHeight;
        if (run > 0) probe.Add(bench::Milliseconds(Clock::now() - start));
      } else {
        if (!RunHidden(bare)) {
          std::fprintf(stderr, "wine_bench: mplayer.exe did not start\n");
          return 1;
        }
        if (run > 0) identify.Add(bench::Milliseconds(Clock::now() - start));
      }
    }
  }
  std::printf("Probe under Wine (%d runs, %d x %d)\n", runs, width, height);
  bench::Print("ProbeFile", probe);
  bench::Print("bare mplayer.exe -identify", identify);
  bench::PrintRatio("ProbeFile / bare identify", probe.Median(), identify.Median(), "<= 1.05");
  Application->DestroyForms();
  return 0;
}

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search.pid && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

int Startup(const std::wstring& program, int runs) {
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
  bench::Series shown;
  for (int run = 0; run <= runs; ++run) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
      std::fprintf(stderr, "wine_bench: the program did not start\n");
      return 1;
    }
    Search search{process.dwProcessId, nullptr};
    const auto end = start + std::chrono::seconds(30);
    while (search.found == nullptr && Clock::now() < end) {
      EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
      if (search.found == nullptr) Sleep(1);
    }
    const double ms = bench::Milliseconds(Clock::now() - start);
    if (search.found == nullptr) {
      TerminateProcess(process.hProcess, 1);
      std::fprintf(stderr, "wine_bench: no window was shown\n");
      return 1;
    }
    // Run 0 is the first start in this prefix, which pays for loading everything once.
    if (run > 0) shown.Add(ms);
    PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  std::printf("Start-up under Wine (%d runs)\n", runs);
  bench::Print("start to window shown", shown);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wine_bench probe FILE RUNS | startup PROGRAM RUNS\n");
    return 2;
  }
  const std::wstring mode = argv[1];
  const int runs = _wtoi(argv[3]);
  if (mode == L"probe") return Probe(String(argv[2], argv[2] + wcslen(argv[2])), runs);
  if (mode == L"startup") return Startup(argv[2], runs);
  std::fprintf(stderr, "wine_bench: unknown mode\n");
  return 2;
}
