// SPDX-License-Identifier: GPL-2.0-or-later
// The program's form on the headless window system, with a program directory whose player is
// the stand-in and a media directory for fixtures. Whatever a test leaves running is found at
// the end.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HeadlessHooks.h"
#include "LogicSupport.h"
#include "StandinProtocol.h"
#include "window/PlayForm.h"

class PlayFormTest : public ::testing::Test {
 public:
  void SetUp() override {
    headless::Reset();
    Application->SetTitle(u"Vidorra");
    FChildrenBefore = logic::ChildProcessCount();
    FMainForm.emplace();
    Form = FMainForm->get();
    CreatedAppDir = AppDir;
    logic::PlaceTestPlayer(Program.Path());
    // Each test its own program directory, so the stand-in's records of parallel tests never
    // meet.
    AppDir = Program.Dir();
  }

  void TearDown() override {
    // Destroying the form stops whatever plays.
    FMainForm.reset();
    if (FChildrenBefore) {
      EXPECT_EQ(logic::ChildProcessCount(), FChildrenBefore) << "a player process was left";
    }
  }

  // A new main form in place of the current one, for a step that needs one never shown.
  void RecreateForm() {
    FMainForm.reset();
    FMainForm.emplace();
    Form = FMainForm->get();
    AppDir = Program.Dir();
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

  void ExpectIdle() {
    EXPECT_TRUE(Form->FFileName.empty());
    EXPECT_EQ(PlayerProcess, nullptr);
    EXPECT_EQ(Form->Caption(), u"Vidorra");
    EXPECT_EQ(Form->Color(), clBtnFace);
  }

  TPlayForm* Form = nullptr;
  String CreatedAppDir;
  logic::TempDir Program{"program"};
  logic::TempDir Media{"media"};

 private:
  std::optional<testsupport::MainForm> FMainForm;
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
