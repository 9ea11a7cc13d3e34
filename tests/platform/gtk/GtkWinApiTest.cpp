// SPDX-License-Identifier: GPL-2.0-or-later
// The Win32 calls the backend answers for its own windows, and refuses for what is not ours.
#include <gtest/gtest.h>

#include <cstdint>

#include "GtkWindowFixture.h"
#include "WinApi.h"
#include "XDriver.h"

using namespace gtkwindowtest;

namespace {

// Calls the Win32 functions on the fixture's form and checks their return values against what the
// form model, the X server or a timer's procedure shows afterwards. The model is read straight
// after a call, while the X server answers later and is waited for by pumping the loop. Refusals
// are provoked with a made-up handle or a request that cannot be opened.
TEST_F(GtkWindowTest, SetWindowPosMovesAndSizesThroughTheForm) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const Rect before = ModelBounds(*form);
  ASSERT_EQ(SetWindowPos(form->Handle(), nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE),
            TRUE);
  EXPECT_EQ(ModelBounds(*form), (Rect{150, 120, before.width, before.height}));
  // SWP_NOMOVE makes the zero position ignored, so the form stays at 150, 120 from the call
  // before.
  ASSERT_EQ(SetWindowPos(form->Handle(), nullptr, 0, 0, 480, 350, SWP_NOMOVE | SWP_NOACTIVATE),
            TRUE);
  EXPECT_EQ(ModelBounds(*form), (Rect{150, 120, 480, 350}));
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_FALSE(X.HasWmState(top, "_NET_WM_STATE_ABOVE")) << "no topmost asked for";
}

TEST_F(GtkWindowTest, SetWindowPosRefusesAWindowNotOurs) {
  EXPECT_EQ(SetWindowPos(reinterpret_cast<HWND>(0x7654321), HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE),
            FALSE);
  // SetActiveWindow returns the previously active window, so null is its refusal.
  EXPECT_EQ(SetActiveWindow(reinterpret_cast<HWND>(0x7654321)), nullptr);
}

TEST_F(GtkWindowTest, ShellExecuteRefusesWhatItCannotOpen) {
  // The returned handle is really a number: above 32 means success, 32 or less an error.
  const auto result = [](HINSTANCE h) { return reinterpret_cast<std::intptr_t>(h); };
  // No opener exists for this scheme here; a verb other than "open" is not offered at all.
  EXPECT_LE(result(ShellExecuteW(form->Handle(), u"open", u"vidorra-no-such-scheme:x", nullptr,
                                 nullptr, SW_SHOWNORMAL)),
            32);
  EXPECT_LE(result(ShellExecuteW(form->Handle(), u"print", u"https://vidorra.example/", nullptr,
                                 nullptr, SW_SHOWNORMAL)),
            32);
  EXPECT_LE(result(ShellExecuteW(form->Handle(), u"open", u"no address; rm -rf /", nullptr, nullptr,
                                 SW_SHOWNORMAL)),
            32);
}
// The loop calls a timer's procedure with its window and id until it is killed.
struct TimerCalls {
  // A timer procedure is a plain function pointer without room for an object, so its records are
  // static and outlive a test.
  static inline int count = 0;
  static inline HWND window = nullptr;
  static inline UINT_PTR id = 0;
  static void Procedure(HWND w, UINT message, UINT_PTR i, DWORD) {
    EXPECT_EQ(message, WM_TIMER);
    window = w;
    id = i;
    ++count;
  }
};

TEST_F(GtkWindowTest, TimerRunsInTheLoopUntilKilled) {
  TimerCalls::count = 0;
  ASSERT_EQ(SetTimer(form->Handle(), 5, 20, TimerCalls::Procedure), 5u);
  // Three calls show that the timer repeats, as a single shot would stop at one.
  EXPECT_TRUE(xdriver::WaitFor([] { return TimerCalls::count >= 3; }, kWait, Pump));
  EXPECT_EQ(TimerCalls::window, form->Handle());
  EXPECT_EQ(TimerCalls::id, 5u);
  ASSERT_EQ(KillTimer(form->Handle(), 5), TRUE);
  const int counted = TimerCalls::count;
  // The condition never holds, so this pumps for the full 200 ms, about ten periods of 20 ms, in
  // which a surviving timer would raise the count.
  xdriver::WaitFor([] { return false; }, std::chrono::milliseconds(200), Pump);
  EXPECT_EQ(TimerCalls::count, counted);
  // A successful call returns the id, 5 above, so 0 is free to mean failure.
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x7654321), 5, 20, TimerCalls::Procedure), 0u);
}
}  // namespace
