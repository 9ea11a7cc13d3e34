// SPDX-License-Identifier: GPL-2.0-or-later
// The player on Windows: "mplayer.exe" installed beside the program.
#include <string>

#include "../platform/WinApi.h"
#include "PlayerContract.h"

const char16_t* const PlayerExeName = u"mplayer.exe";
const char16_t* const PlayerVideoOutputOption = u" -vo direct3d";
const char16_t* const PlayerPriorityOption = u" -priority abovenormal";

namespace {
// Whether the system's ANSI code page holds the text: the player reads its environment in it, and
// a character the code page lacks reaches it as a question mark, naming a folder nowhere.
bool InAnsiCodePage(const std::wstring& text) {
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0,
                                         nullptr, &lost);
  return length > 0 && !lost;
}

// The folder's short name, made of plain letters where the volume keeps short names; empty when
// there is none. Only a folder that exists has one.
std::wstring ShortName(const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  const DWORD length = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (length == 0) return {};
  std::wstring name(length, L'\0');
  const DWORD written = GetShortPathNameW(folder.c_str(), name.data(), length);
  if (written == 0 || written >= length) return {};
  name.resize(written);
  return name;
}
}  // namespace

// mplayer.exe keeps its settings in MPLAYER_HOME, and without it in "mplayer" beside itself:
// there it would write into the program's folder, which the user may not be able to write (a
// zip unpacked into Program Files) or which other users share, and read settings anyone with
// that folder could leave there. The user's own application data folder instead, as ~/.mplayer
// on Linux; a MPLAYER_HOME the user has set is kept. A folder whose name the code page cannot
// hold (a user name in Cyrillic or Japanese under a Western code page) is given by its short
// name; where the volume keeps none, the player keeps no settings (see README).
void PreparePlayerEnvironment() {
  if (GetEnvironmentVariableW(L"MPLAYER_HOME", nullptr, 0) != 0) return;
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (length == 0) return;
  std::wstring folder(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(L"APPDATA", folder.data(), length);
  if (written == 0 || written >= length) return;
  folder.resize(written);
  folder += L"\\MPlayer";
  if (!InAnsiCodePage(folder)) {
    const std::wstring shortName = ShortName(folder);
    if (!shortName.empty() && InAnsiCodePage(shortName)) folder = shortName;
  }
  SetEnvironmentVariableW(L"MPLAYER_HOME", folder.c_str());
}
