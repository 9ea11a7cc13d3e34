// SPDX-License-Identifier: GPL-2.0-or-later
// A hundred files played in the real GTK window under X and closed again, with the stand-in
// drawing into the window as the player does: nothing may pile up, not descriptors, not
// processes, not memory.
#include <gtest/gtest.h>

#include <functional>

#include "HardeningSupport.h"
#include "SoakSupport.h"
#include "XDriver.h"

namespace {

using namespace hardening;

constexpr int Cycles = 100;

unsigned long Xid(HWND handle) { return reinterpret_cast<unsigned long>(handle); }

// Pumps the window's messages until the condition holds, for up to ten seconds.
bool PumpUntil(const std::function<bool()>& condition) {
  return WaitFor([&] {
    Application->ProcessMessages();
    return condition();
  });
}

TEST(Soak, OpenAndCloseInTheGtkWindow) {
  xdriver::Driver x;
  MainForm form;
  ProgramDir program;
  TempDir media("media");
  const fs::path file = media.Path() / "video.bik";
  WritePlayableFixture(file);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return x.Viewable(Xid(form->Handle())); }))
      << "the window was not mapped";
  // The windows inside ours: the player draws through one of its own.
  const std::size_t idleChildren = x.Children(Xid(form->Handle())).size();

  soak::Resources first;
  for (int cycle = 1; cycle <= Cycles; ++cycle) {
    program.ClearRecords();
    form->PlayFile(ToString(file));
    ASSERT_EQ(form->FFileName, ToString(file)) << "cycle " << cycle;
    ASSERT_TRUE(WaitForRecord(program.PlayRecord())) << "no player in cycle " << cycle;
    // Drawing: its picture window sits in ours.
    ASSERT_TRUE(PumpUntil([&] { return x.Children(Xid(form->Handle())).size() > idleChildren; }))
        << "the player drew nothing in cycle " << cycle;
    form->CloseMenuItemClick(&*form);
    ASSERT_EQ(PlayerProcess, nullptr) << "cycle " << cycle;
    ASSERT_TRUE(PumpUntil([&] { return x.Children(Xid(form->Handle())).size() == idleChildren; }))
        << "the player's window stayed in cycle " << cycle;
    if (cycle == 1) first = soak::Measure();
  }
  soak::ExpectUnchanged(first, soak::Measure(), Cycles);
}

}  // namespace
