// SPDX-License-Identifier: GPL-2.0-or-later
// The Win32 services the program calls. On Windows these are the real ones; elsewhere the
// layer gives the same names the same meaning (processes and pipes over POSIX, windows over
// the backend's window system).
#pragma once

#include <cstdint>

#include "System.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
// Keeps out the RPC and OLE headers and the global names they bring (byte, interface, small).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// clang-format off
// shellapi.h needs windows.h first.
#include <windows.h>
#include <shellapi.h>
// clang-format on

// The window services the program calls go to the backend that is linked, as on the other
// platforms: the Win32 backend passes them on to user32 and shell32 (win32/WinApi.cpp), the
// headless one records them. The program code is then the same objects for both.
#define SetWindowPos VidorraSetWindowPos
#define SetActiveWindow VidorraSetActiveWindow
#define MessageBoxW VidorraMessageBoxW
#define ShellExecuteW VidorraShellExecuteW

#else

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using HANDLE = void*;
using LPDWORD = DWORD*;
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_NO_DATA = 232;
constexpr DWORD ERROR_DIRECTORY = 267;

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD DETACHED_PROCESS = 0x00000008;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOACTIVATE = 0x0010;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;

constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F4 = 0x73;
constexpr WORD VK_F11 = 0x7A;
constexpr WORD VK_F12 = 0x7B;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// Jobs: only the limit that ends a job's processes when its last handle closes is honoured here;
// any other limit is refused.
constexpr DWORD JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE = 0x00002000;
enum JOBOBJECTINFOCLASS { JobObjectExtendedLimitInformation = 9 };
struct JOBOBJECT_BASIC_LIMIT_INFORMATION {
  DWORD LimitFlags;
};
struct JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
  JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
};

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
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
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

// A String as the wide strings these services take, and back.
inline const WCHAR* PWideChar(const String& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }
inline WCHAR* PWideChar(String& s) { return reinterpret_cast<WCHAR*>(s.data()); }
static_assert(sizeof(WCHAR) == sizeof(char16_t), "wide strings are UTF-16");

// The longest command line CreateProcessW takes, terminating zero excluded.
constexpr std::size_t MaxCommandLineLength = 32767 - 1;
