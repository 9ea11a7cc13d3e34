// SPDX-License-Identifier: GPL-2.0-or-later
// The player's settings folder on Windows: one the player, which reads its environment in the
// ANSI code page, can open, whatever letters the user's application data folder is named with.
#include <gtest/gtest.h>

#ifdef _WIN32

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PlayerContract.h"
#include "WinApi.h"

namespace {

std::optional<std::wstring> Variable(const wchar_t* name) {
  const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring value(length, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), length));
  return value;
}

void SetVariable(const wchar_t* name, const std::optional<std::wstring>& value) {
  SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

// The folder as the player gets it: the variable's text in the ANSI code page.
std::string AsThePlayerReadsIt(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(), length, nullptr, nullptr);
  bytes.resize(bytes.size() - 1);
  return bytes;
}

// The volume and file index of the folder the name opens, or nothing.
std::optional<std::pair<DWORD, ULONGLONG>> FolderIdentity(HANDLE folder) {
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL got = GetFileInformationByHandle(folder, &info);
  CloseHandle(folder);
  if (!got) return std::nullopt;
  return std::make_pair(info.dwVolumeSerialNumber,
                        (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

std::optional<std::pair<DWORD, ULONGLONG>> OpenedByPlayer(const std::string& ansi) {
  return FolderIdentity(CreateFileA(ansi.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<std::pair<DWORD, ULONGLONG>> Opened(const std::wstring& wide) {
  return FolderIdentity(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

struct UserCase {
  const char* name;
  const wchar_t* user;
};

class PlayerEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    FSavedAppData = Variable(L"APPDATA");
    FSavedHome = Variable(L"MPLAYER_HOME");
    SetVariable(L"MPLAYER_HOME", std::nullopt);
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    FRoot = std::wstring(temp) + L"vidorra-environment-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(FRoot.c_str(), nullptr));
  }
  void TearDown() override {
    SetVariable(L"APPDATA", FSavedAppData);
    SetVariable(L"MPLAYER_HOME", FSavedHome);
    for (auto it = FMade.rbegin(); it != FMade.rend(); ++it) RemoveDirectoryW(it->c_str());
    RemoveDirectoryW(FRoot.c_str());
  }
  // A user's application data folder below the root, made; the settings folder in it counts
  // among what is removed afterwards.
  std::wstring AppData(const std::wstring& user) {
    std::wstring folder = FRoot;
    for (const std::wstring& part : {user, std::wstring(L"AppData"), std::wstring(L"Roaming")}) {
      folder += L"\\" + part;
      CreateDirectoryW(folder.c_str(), nullptr);
      FMade.push_back(folder);
    }
    FMade.push_back(folder + L"\\MPlayer");
    return folder;
  }

  std::optional<std::wstring> FSavedAppData;
  std::optional<std::wstring> FSavedHome;
  std::wstring FRoot;
  std::vector<std::wstring> FMade;
};

TEST_F(PlayerEnvironment, TheSettingsFolderIsOneThePlayerCanOpenUnderAnyName) {
  const UserCase cases[] = {{"Latin", L"Ivan"},
                            {"Cyrillic", L"\x0418\x0432\x0430\x043D"},
                            {"Japanese", L"\x30E6\x30FC\x30B6\x30FC"}};
  for (const UserCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetVariable(L"MPLAYER_HOME", std::nullopt);
    const std::wstring appData = AppData(c.user);
    SetVariable(L"APPDATA", appData);
    PreparePlayerEnvironment();
    const std::optional<std::wstring> home = Variable(L"MPLAYER_HOME");
    ASSERT_TRUE(home.has_value());
    const std::wstring folder = appData + L"\\MPlayer";
    // A name the code page holds is given as it is.
    if (std::string(c.name) == "Latin") {
      EXPECT_TRUE(*home == folder);
    }
    CreateDirectoryW(folder.c_str(), nullptr);
    const auto expected = Opened(folder);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(OpenedByPlayer(AsThePlayerReadsIt(*home)), expected)
        << "the player cannot open its settings folder as " << AsThePlayerReadsIt(*home);
  }
}

TEST_F(PlayerEnvironment, AFolderTheUserSetIsKept) {
  SetVariable(L"APPDATA", AppData(L"\x0418\x0432\x0430\x043D"));
  SetVariable(L"MPLAYER_HOME", std::wstring(L"D:\\mine"));
  PreparePlayerEnvironment();
  EXPECT_TRUE(Variable(L"MPLAYER_HOME") == std::wstring(L"D:\\mine"));
}

}  // namespace

#endif
