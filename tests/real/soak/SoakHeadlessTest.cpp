// SPDX-License-Identifier: GPL-2.0-or-later
// A thousand files opened through the Open dialog and closed again, on the headless backend with
// the stand-in as the player: nothing may pile up, not descriptors, not processes, not memory.
#include <gtest/gtest.h>

#include "HardeningSupport.h"
#include "SoakSupport.h"
#include "headless/HeadlessHooks.h"

namespace {

using namespace hardening;

constexpr int Cycles = 1000;

TEST(Soak, OpenAndCloseOnTheHeadlessBackend) {
  headless::Reset();
  MainForm form;
  ProgramDir program;
  TempDir media("media");
  const fs::path file = media.Path() / "video.bik";
  WritePlayableFixture(file);

  soak::Resources first;
  for (int cycle = 1; cycle <= Cycles; ++cycle) {
    program.ClearRecords();
    headless::Reset();
    headless::ScriptOpenDialog(ToString(file));
    form->OpenMenuItemClick(&*form);
    // Each cycle really plays: a failure that came with exhaustion would end the soak early.
    const auto play = WaitForRecord(program.PlayRecord());
    ASSERT_TRUE(play) << "no player in cycle " << cycle;
    ASSERT_TRUE(headless::Messages().empty())
        << "cycle " << cycle << ": " << StringToUtf8(headless::Messages().front().Text);
    ASSERT_EQ(form->FFileName, ToString(file)) << "cycle " << cycle;
    form->CloseMenuItemClick(&*form);
    ASSERT_EQ(PlayerProcess, nullptr) << "cycle " << cycle;
    if (cycle == 1) first = soak::Measure();
  }
  soak::ExpectUnchanged(first, soak::Measure(), Cycles);
}

}  // namespace
