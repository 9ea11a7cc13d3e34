// A hundred files played in the real GTK window under X and closed again, with the stand-in
// drawing into the window as the player does: nothing may pile up, not descriptors, not
// processes, not memory.
#include <gtest/gtest.h>

#include <chrono>

#include "ChildWindows.h"
#include "HardeningSupport.h"
#include "SoakSupport.h"
#include "XDriver.h"

namespace {

using namespace hardening;
using namespace std::chrono_literals;

constexpr int Cycles = 100;

void Pump() { Application->ProcessMessages(); }

// The windows inside ours: the player draws through one of its own.
unsigned ChildWindows(void* display, HWND handle) {
  return ChildWindowCount(display, reinterpret_cast<unsigned long>(handle));
}

TEST(Soak, OpenAndCloseInTheGtkWindow) {
  xdriver::Driver x;
  void* display = x.NativeDisplay();
  MainForm form;
  ProgramDir program;
  TempDir media("media");
  const fs::path file = media.Path() / "video.bik";
  WritePlayableFixture(file);
  form->Show();
  ASSERT_NE(x.FindWindowByTitle("Vidorra", 10s, Pump), 0u) << "the window was not mapped";
  const unsigned idleChildren = ChildWindows(display, form->Handle());

  soak::Resources first;
  for (int cycle = 1; cycle <= Cycles; ++cycle) {
    program.ClearRecords();
    form->PlayFile(ToString(file));
    ASSERT_EQ(form->FFileName, ToString(file)) << "cycle " << cycle;
    ASSERT_TRUE(WaitForRecord(program.PlayRecord())) << "no player in cycle " << cycle;
    // Drawing: its picture window sits in ours.
    ASSERT_TRUE(xdriver::WaitFor(
        [&] { return ChildWindows(display, form->Handle()) > idleChildren; }, 10s, Pump))
        << "the player drew nothing in cycle " << cycle;
    form->CloseMenuItemClick(&*form);
    ASSERT_EQ(PlayerProcess, nullptr) << "cycle " << cycle;
    ASSERT_TRUE(xdriver::WaitFor(
        [&] { return ChildWindows(display, form->Handle()) == idleChildren; }, 10s, Pump))
        << "the player's window stayed in cycle " << cycle;
    if (cycle == 1) first = soak::Measure();
  }
  soak::ExpectUnchanged(first, soak::Measure(), Cycles);
}

}  // namespace
