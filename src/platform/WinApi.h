// SPDX-License-Identifier: GPL-2.0-or-later
// The Win32 services the program calls. On Windows these are the real ones; elsewhere the
// layer gives the same names the same meaning (processes and pipes over POSIX, windows over
// the backend's window system).
#pragma once

#include "WinTypes.h"

#ifdef _WIN32

// The window services the program calls go to the backend that is linked, as on the other
// platforms: the Win32 backend passes them on to user32 and shell32 (win32/WinApi.cpp), the
// headless one records them. The program code is then the same objects for both.
#define SetWindowPos VidorraSetWindowPos
#define SetActiveWindow VidorraSetActiveWindow
#define MessageBoxW VidorraMessageBoxW
#define ShellExecuteW VidorraShellExecuteW
#define SetTimer VidorraSetTimer
#define KillTimer VidorraKillTimer
#define SetThreadExecutionState VidorraSetThreadExecutionState

#else

// Processes and pipes (src/platform/posix). C names, as the Win32 API has: a test can put a
// function of its own in front of one by the name alone (the linker's --wrap), whatever the
// types are.
extern "C" {
BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, SECURITY_ATTRIBUTES* attributes, DWORD size);
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                    SECURITY_ATTRIBUTES* processAttributes, SECURITY_ATTRIBUTES* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);
DWORD ResumeThread(HANDLE thread);
HANDLE CreateJobObjectW(SECURITY_ATTRIBUTES* attributes, LPCWSTR name);
BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD length);
BOOL AssignProcessToJobObject(HANDLE job, HANDLE process);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Waits for a process to end, up to milliseconds (INFINITE waits forever); 0 when it has ended.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, DWORD* bytesRead,
                   DWORD* totalBytesAvail, DWORD* bytesLeftThisMessage);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* overlapped);
DWORD GetLastError();
DWORD GetTickCount();
}

#endif

// The window services, from the backend's window system on every platform.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HWND SetActiveWindow(HWND window);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand);
// A timer whose procedure the event loop calls every elapse milliseconds with WM_TIMER, until
// KillTimer; the same window and id replace a running one. 0 when none could be made.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
// Asks the system to keep the display on (ES_CONTINUOUS | ES_DISPLAY_REQUIRED) until it is told
// ES_CONTINUOUS alone. On Linux the desktop's screensaver is asked over the session bus; no bus,
// or no one answering on it, is no failure. The state before; 0 on failure.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

// A String as the wide strings these services take, and back.
inline const WCHAR* PWideChar(const String& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }
inline WCHAR* PWideChar(String& s) { return reinterpret_cast<WCHAR*>(s.data()); }
static_assert(sizeof(WCHAR) == sizeof(char16_t), "wide strings are UTF-16");

// The longest command line CreateProcessW takes, terminating zero excluded.
constexpr std::size_t MaxCommandLineLength = 32767 - 1;
