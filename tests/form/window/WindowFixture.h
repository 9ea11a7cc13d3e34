// SPDX-License-Identifier: GPL-2.0-or-later
// The program's window on the in-memory window system, made and shown as the program makes it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "HeadlessHooks.h"
#include "PlayForm.h"
#include "ProgramSupport.h"

namespace window_test {

// One fresh window system and one shown main window per test; the forms are destroyed as the
// application destroys them when its loop ends.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ConfigureWindowSystem();
    FMainForm.emplace();
    form = FMainForm->get();
    form->Show();
  }
  void TearDown() override { FMainForm.reset(); }
  // Runs before the window is made: frame, desktop and density belong here.
  virtual void ConfigureWindowSystem() {}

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

  TPlayForm* form = nullptr;

 private:
  std::optional<testsupport::MainForm> FMainForm;
};

// Outer bounds, for comparing before and after.
using testsupport::Bounds;
using testsupport::BoundsOf;

inline std::string Utf8(const String& s) { return StringToUtf8(s); }

}  // namespace window_test
