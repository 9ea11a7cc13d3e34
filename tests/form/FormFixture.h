// SPDX-License-Identifier: GPL-2.0-or-later
// The program's form on the headless window system, as its suites run it: a fresh window system
// and one main form per test, a program directory of the test's own whose player is the one the
// test program links, and what each suite adds to that (the logic suites' records and events,
// the window suites' shown window).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "PlayForm.h"
#include "PlayerContract.h"
#include "ProgramSupport.h"
#include "StandinProtocol.h"
#include "headless/HeadlessHooks.h"
#include "logic/LogicSupport.h"

namespace formtest {

// A program directory with the player linked in as "mplayer", made AppDir while it lives; the
// stand-in records its runs beside itself, so here. A form made afterwards sets AppDir to its
// own folder: MakeAppDir makes this one AppDir again.
class ProgramDir : public testsupport::ProgramTempDir {
 public:
  explicit ProgramDir(std::filesystem::path player = logic::TestPlayer())
      : ProgramTempDir("program"), FPlayer(std::move(player)), FSavedAppDir(AppDir) {
    LinkPlayer();
    MakeAppDir();
  }
  ~ProgramDir() { AppDir = FSavedAppDir; }
  ProgramDir(const ProgramDir&) = delete;
  ProgramDir& operator=(const ProgramDir&) = delete;

  void MakeAppDir() const { AppDir = Dir(); }
  std::filesystem::path Player() const { return Path() / testsupport::ToPath(PlayerExeName); }
  std::filesystem::path IdentifyRecord() const { return Path() / standin::RecordIdentify; }
  std::filesystem::path PlayRecord() const { return Path() / standin::RecordPlay; }
  // Removes both records, so the next run's are the only ones.
  void ClearRecords() const {
    std::error_code error;
    std::filesystem::remove(IdentifyRecord(), error);
    std::filesystem::remove(PlayRecord(), error);
  }
  // Puts the player back.
  void LinkPlayer() const { testsupport::PlacePlayer(Path(), FPlayer); }

 private:
  std::filesystem::path FPlayer;
  String FSavedAppDir;
};

// One fresh window system and one main form per test; the forms are destroyed as the
// application destroys them when its loop ends.
class FormTest : public ::testing::Test {
 public:
  void SetUp() override {
    headless::Reset();
    ConfigureWindowSystem();
    MakeForm();
  }
  void TearDown() override { DestroyForm(); }
  // Runs before the window is made: frame, desktop and density belong here.
  virtual void ConfigureWindowSystem() {}

  // A new main form, as the program's start makes it (FormCreate sets AppDir).
  void MakeForm() {
    FMainForm.emplace();
    Form = FMainForm->get();
  }
  // Destroying the form stops whatever plays.
  void DestroyForm() {
    FMainForm.reset();
    Form = nullptr;
  }
  bool HasForm() const { return FMainForm.has_value(); }

  // Nothing open, nothing playing.
  void ExpectIdle() {
    EXPECT_TRUE(Form->FFileName.empty());
    EXPECT_EQ(PlayerProcess, nullptr);
    EXPECT_EQ(Form->Caption(), u"Vidorra");
    EXPECT_EQ(Form->Color(), clBtnFace);
  }

  TPlayForm* Form = nullptr;

 private:
  std::optional<testsupport::MainForm> FMainForm;
};

}  // namespace formtest

// The logic suites: the form never shown, a media directory for fixtures, the stand-in's
// records and the window system's events. Whatever a test leaves running is found at the end.
class PlayFormTest : public formtest::FormTest {
 public:
  void SetUp() override {
    FChildrenBefore = logic::ChildProcessCount();
    Application->SetTitle(u"Vidorra");
    FormTest::SetUp();
    CreatedAppDir = AppDir;
    // Each test its own program directory, so the stand-in's records of parallel tests never
    // meet.
    Program.MakeAppDir();
  }

  void TearDown() override {
    FormTest::TearDown();
    if (FChildrenBefore) {
      EXPECT_EQ(logic::ChildProcessCount(), FChildrenBefore) << "a player process was left";
    }
  }

  // A new main form in place of the current one, for a step that needs one never shown.
  void RecreateForm() {
    DestroyForm();
    MakeForm();
    Program.MakeAppDir();
  }

  // A stand-in fixture in the media directory; its path as the program is given it.
  String Fixture(const std::string& name, const std::vector<std::string>& lines) {
    logic::WriteFixture(Media.Path() / logic::ToPath(Utf8ToString(name)), lines);
    return Media.File(name);
  }
  // A file the stand-in reports as a video of this size.
  String Video(const std::string& name, int width, int height) {
    return Fixture(name, {"line ID_VIDEO_WIDTH=" + std::to_string(width),
                          "line ID_VIDEO_HEIGHT=" + std::to_string(height)});
  }

  std::optional<logic::StandinRecord> IdentifyRecord() {
    return logic::ReadRecord(Program.Path(), standin::RecordIdentify, std::chrono::seconds(0));
  }
  std::optional<logic::StandinRecord> PlayRecord() {
    return logic::ReadRecord(Program.Path(), standin::RecordPlay);
  }

  // The events since the mark, so a test sees only what its own step did.
  void MarkEvents() { FEventMark = headless::Events().size(); }
  std::vector<std::string> EventsSinceMark() const {
    const auto& all = headless::Events();
    return {all.begin() + static_cast<std::ptrdiff_t>(FEventMark), all.end()};
  }

  String CreatedAppDir;
  formtest::ProgramDir Program;
  logic::TempDir Media{"media"};

 private:
  std::optional<int> FChildrenBefore;
  std::size_t FEventMark = 0;
};

// The events with the probe's wait counted as one handling of the window's events: the probe
// handles them again and again while the player runs, as often as the run's length allows.
inline std::vector<std::string> FoldedWait(const std::vector<std::string>& events) {
  std::vector<std::string> folded;
  for (const std::string& event : events) {
    const std::size_t n = folded.size();
    if (event == "process" && n >= 2 && folded[n - 1] == "process" && folded[n - 2] == "cursor:-11")
      continue;
    folded.push_back(event);
  }
  return folded;
}

// What the cursor and the message loop do around a probe, without and with its error.
inline const std::vector<std::string> ProbeEvents = {"cursor:-11", "process", "cursor:0",
                                                     "process"};
inline const std::vector<std::string> ProbeEventsWithError = {
    "cursor:-11", "process", "message:Error", "cursor:0", "process"};

inline std::string Utf8(const String& s) { return StringToUtf8(s); }

// A path as a fixture's text holds it: backslashes escaped.
inline std::string FixtureText(const std::filesystem::path& file) {
  std::string text;
  for (const char c : Utf8(logic::ToString(file))) {
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

namespace window_test {

// The window suites: the main window shown as the program shows it, its own folder as AppDir
// with the stand-in beside the test program.
class WindowTest : public formtest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form->Show();
  }

  // A file plays as far as the window is concerned: the state PlayFile leaves, without a player.
  void PretendPlaying(int videoWidth, int videoHeight) {
    form->FFileName = u"video.bik";
    form->FVideoWidth = videoWidth;
    form->FVideoHeight = videoHeight;
  }

  headless::WindowState NativeState() const {
    const auto state = headless::Window(form->Handle());
    EXPECT_TRUE(state.has_value());
    return state.value_or(headless::WindowState{});
  }

  // The window suites' name for the form.
  TPlayForm*& form = Form;
};

// Outer bounds, for comparing before and after.
using testsupport::Bounds;
using testsupport::BoundsOf;

using ::Utf8;

}  // namespace window_test
