// SPDX-License-Identifier: GPL-2.0-or-later
// The player on Windows: "mplayer.exe" installed beside the program.
#include "PlayerContract.h"

#include <string>

#include "../platform/WinApi.h"

const char16_t* const PlayerExeName = u"mplayer.exe";
const char16_t* const PlayerVideoOutputOption = u" -vo direct3d";
const char16_t* const PlayerPriorityOption = u" -priority abovenormal";

// mplayer.exe keeps its settings in MPLAYER_HOME, and without it in "mplayer" beside itself:
// there it would write into the program's folder, which the user may not be able to write (a
// zip unpacked into Program Files) or which other users share, and read settings anyone with
// that folder could leave there. The user's own application data folder instead, as ~/.mplayer
// on Linux; a MPLAYER_HOME the user has set is kept.
void PreparePlayerEnvironment() {
  if (GetEnvironmentVariableW(L"MPLAYER_HOME", nullptr, 0) != 0) return;
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (length == 0) return;
  std::wstring folder(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(L"APPDATA", folder.data(), length);
  if (written == 0 || written >= length) return;
  folder.resize(written);
  folder += L"\\MPlayer";
  SetEnvironmentVariableW(L"MPLAYER_HOME", folder.c_str());
}
