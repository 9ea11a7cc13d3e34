// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows figures, under Wine with the real mplayer.exe beside this program:
//   wine_bench probe FILE RUNS       ProbeFile on the headless backend (real Win32 processes and
//                                    pipes) against a bare "mplayer.exe -identify" of the file,
//                                    measured in turns
//   wine_bench startup PROGRAM RUNS  vidorra.exe's start to its window shown
//   wine_bench open PROGRAM FILE RUNS
//                                    Return in vidorra.exe's Open dialog on a typed path to the
//                                    play run's start, against a bare identify run and the start
//                                    of a bare play run, measured in turns
// FILE and PROGRAM are Windows paths.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PlayForm.h"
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
  const std::wstring bare = L"\"" + Wide(PlayerExePath(AppDir)) + L"\"" +
                            Wide(PlayerIdentifyOptions) + L" \"" + Wide(file) + L"\"";
  const auto identify = [&] {
    if (RunHidden(bare)) return true;
    std::fprintf(stderr, "wine_bench: mplayer.exe did not start\n");
    return false;
  };
  const bool measured = bench::ProbeAgainstBare("Probe under Wine", "bare mplayer.exe -identify",
                                                runs, file, identify);
  Application->DestroyForms();
  return measured ? 0 : 1;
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

// The player runs the program has started so far, in the order they came: the identify run,
// then the play run.
void PlayerChildren(DWORD program, std::vector<DWORD>& seen) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != program || _wcsicmp(entry.szExeFile, L"mplayer.exe") != 0) {
      continue;
    }
    bool known = false;
    for (const DWORD pid : seen) known = known || pid == entry.th32ProcessID;
    if (!known) seen.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
}

// A window of the process with this class, visible; nullptr while there is none.
struct ClassSearch {
  DWORD pid;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK FindClass(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<ClassSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (pid == search.pid && IsWindowVisible(window) && wcscmp(name, search.className) == 0) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForWindow(DWORD pid, const wchar_t* className) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < end) {
    ClassSearch search{pid, className, nullptr};
    EnumWindows(FindClass, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(1);
  }
  return nullptr;
}

// Keys as the keyboard gives them, to whichever window has the focus.
void Keys(std::initializer_list<WORD> down) {
  std::vector<INPUT> inputs;
  for (const WORD key : down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    inputs.push_back(input);
  }
  for (auto key = down.end(); key != down.begin();) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = *--key;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(input);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The times from Return: to the dialog gone, and to the play run's start; negative on failure.
struct OpenTiming {
  double dialogGone = -1;
  double playRun = -1;
};

OpenTiming OpenInProgram(const std::wstring& program, const std::wstring& file) {
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  OpenTiming timing;
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    return timing;
  }
  const HWND main = WaitForWindow(process.dwProcessId, L"VidorraForm");
  HWND dialog = nullptr;
  if (main != nullptr) {
    SetForegroundWindow(main);
    Sleep(300);
    Keys({VK_CONTROL, 'O'});
    dialog = WaitForWindow(process.dwProcessId, L"#32770");
  }
  if (dialog != nullptr) {
    // The path in the file name field, as typed; Return is what is timed.
    SetForegroundWindow(dialog);
    SetDlgItemTextW(dialog, 0x47C, file.c_str());
    Sleep(300);
    std::vector<DWORD> players;
    const auto start = Clock::now();
    Keys({VK_RETURN});
    const auto end = start + std::chrono::seconds(20);
    while (Clock::now() < end && timing.playRun < 0) {
      if (timing.dialogGone < 0 && !IsWindowVisible(dialog)) {
        timing.dialogGone = bench::Milliseconds(Clock::now() - start);
      }
      PlayerChildren(process.dwProcessId, players);
      if (players.size() >= 2) timing.playRun = bench::Milliseconds(Clock::now() - start);
    }
  }
  if (main != nullptr) PostMessageW(main, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return timing;
}

int Open(const std::wstring& program, const std::wstring& file, int runs) {
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
  const std::wstring player = L"\"" + folder + L"mplayer.exe\"";
  const std::wstring identifyLine = player + Wide(PlayerIdentifyOptions) + L" \"" + file + L"\"";
  const std::wstring playLine = player + L" \"" + file + L"\"";
  bench::Series open, gone, identify, bare;
  for (int run = 0; run <= runs; ++run) {
    const OpenTiming timing = OpenInProgram(program, file);
    if (timing.playRun < 0) {
      std::fprintf(stderr, "wine_bench: no play run after Return in the Open dialog\n");
      return 1;
    }
    const auto start = Clock::now();
    if (!RunHidden(identifyLine)) {
      std::fprintf(stderr, "wine_bench: mplayer.exe did not start\n");
      return 1;
    }
    const double identifyMs = bench::Milliseconds(Clock::now() - start);
    std::wstring line = playLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      std::fprintf(stderr, "wine_bench: mplayer.exe did not start\n");
      return 1;
    }
    const double bareMs = bench::Milliseconds(Clock::now() - start);
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Run 0 warms the caches and is not counted.
    if (run == 0) continue;
    open.Add(timing.playRun);
    gone.Add(timing.dialogGone);
    identify.Add(identifyMs);
    bare.Add(bareMs);
  }
  std::printf(
      "Return in the Open dialog on a typed path to the play run's start, under Wine "
      "(%d runs)\n",
      runs);
  bench::Print("vidorra.exe: Return to the play run's start", open);
  bench::Print("  Return to the dialog gone", gone);
  bench::Print("bare identify run", identify);
  bench::Print("bare identify run, then the play run's start", bare);
  bench::PrintRatio("vidorra.exe / (identify + play run's start)", open.Median(), bare.Median(),
                    "<= 1.10");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 5 && std::wstring(argv[1]) == L"open") return Open(argv[2], argv[3], _wtoi(argv[4]));
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: wine_bench probe FILE RUNS | startup PROGRAM RUNS | open PROGRAM FILE "
                 "RUNS\n");
    return 2;
  }
  const std::wstring mode = argv[1];
  const int runs = _wtoi(argv[3]);
  if (mode == L"probe") return Probe(String(argv[2], argv[2] + wcslen(argv[2])), runs);
  if (mode == L"startup") return Startup(argv[2], runs);
  std::fprintf(stderr, "wine_bench: unknown mode\n");
  return 2;
}
