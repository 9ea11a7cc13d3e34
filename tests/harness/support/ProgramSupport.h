// SPDX-License-Identifier: GPL-2.0-or-later
// What the suites that run the program's form share: paths as the program's strings, program
// directories with a player in them, the main form made as the program makes it, and outer
// bounds to compare.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "PlayForm.h"
#include "TestSupport.h"

namespace testsupport {

// A path as the program's strings hold it, and back.
std::filesystem::path ToPath(const String& path);
String ToString(const std::filesystem::path& path);

// A TempDir whose paths come as the program keeps them.
class ProgramTempDir : public TempDir {
 public:
  using TempDir::TempDir;
  // With the trailing separator, as AppDir.
  String Dir() const;
  String File(const std::string& name) const;
};

// Makes executable the player of the program directory dir (a link, or a copy where links
// fail).
void PlacePlayer(const std::filesystem::path& dir, const std::filesystem::path& executable);

// The main form on the backend the test is linked with, created as the program creates it, and
// destroyed with its OnDestroy when the object goes.
class MainForm {
 public:
  MainForm();
  ~MainForm();
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;
  TPlayForm& operator*() const { return *FForm; }
  TPlayForm* operator->() const { return FForm; }
  TPlayForm* get() const { return FForm; }

 private:
  TPlayForm* FForm = nullptr;
};

// A form's outer bounds, for comparing before and after.
struct Bounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const Bounds&) const = default;
};
inline Bounds BoundsOf(const TForm& f) { return {f.Left(), f.Top(), f.Width(), f.Height()}; }
inline void PrintTo(const Bounds& b, std::ostream* os) {
  *os << "(" << b.Left << ", " << b.Top << ") " << b.Width << " x " << b.Height;
}

}  // namespace testsupport
