// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows entry point of vidorra.exe.
#include <vector>

#include "../ProgramEntry.h"
#include "../WinApi.h"
#include "../common/OsServices.h"

// The wide command line, split as the shell and every other program split it: a name outside
// the ANSI code page arrives whole.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count); argv != nullptr) {
    std::vector<String> arguments;
    for (int i = 0; i < count; ++i)
      arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    LocalFree(argv);
    native::SetProgramArguments(std::move(arguments));
  }
  return VidorraMain();
}
