// SPDX-License-Identifier: GPL-2.0-or-later
#include "ProgramSupport.h"

#include <system_error>

#include "PlayerContract.h"

namespace fs = std::filesystem;

namespace testsupport {

// A file name's own bytes on Linux, whether they are UTF-8 or not; UTF-8 on Windows.
fs::path ToPath(const String& path) {
  const std::string bytes = StringToFileName(path);
  // Going through char8_t makes the path constructor take the bytes as UTF-8, where a plain char
  // string would be read in the platform's narrow encoding.
  return fs::path(std::u8string(bytes.begin(), bytes.end()));
}

String ToString(const fs::path& path) {
  const std::u8string bytes = path.u8string();
  return FileNameToString(std::string(bytes.begin(), bytes.end()));
}

String ProgramTempDir::Dir() const { return ToString(Path()) + PathDelim; }
String ProgramTempDir::File(const std::string& name) const {
  return ToString(Path() / fs::path(name));
}

void PlacePlayer(const fs::path& dir, const fs::path& executable) {
  const fs::path player = dir / ToPath(PlayerExeName);
  std::error_code error;
  fs::remove(player, error);
  // The old entry has to go first, because create_symlink fails on a name that exists. The call
  // also overwrites error, so a failed removal counts only if linking then fails too.
  fs::create_symlink(executable, player, error);
  if (error) fs::copy_file(executable, player, fs::copy_options::overwrite_existing);
}

MainForm::MainForm() {
  static const bool initialized = [] {
    Application->Initialize();
    Application->SetTitle(u"Vidorra");
    return true;
  }();
  (void)initialized;
  Application->CreateForm(PlayForm);
  FForm = PlayForm;
}

MainForm::~MainForm() {
  // PlayForm is one global shared by each MainForm, so two must not live at once: ending either
  // clears it for both.
  Application->DestroyForms();
  PlayForm = nullptr;
}

}  // namespace testsupport
