// SPDX-License-Identifier: GPL-2.0-or-later
// Full screen and the keyboard while the menu bar is detached.
#include <cstdint>
#include <vector>

#include "FormFixture.h"

namespace window_test {
namespace {

// The sum is 1 + 2 + 16. A call with just these flags changes neither size, position nor
// activation, so the bounds the tests check in full screen cannot come from it.
constexpr unsigned StackingOnly = 19;  // SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE

class FullscreenTest : public WindowTest {
 protected:
  // ExpectFullScreen has this size written into it as literals, so the two must change together.
  void ConfigureWindowSystem() override { headless::SetDesktop(0, 0, 1280, 1024); }

  // Everything a key press might have done by mistake.
  struct Noticed {
    std::size_t messages, shellCalls, dialogs;
    bool fullscreen;
    String fileName;
    bool terminated;
    bool operator==(const Noticed&) const = default;
  };
  // The values are matched to the fields by position. The three counts share a type, so swapping
  // two of them would still compile.
  Noticed Notice() const {
    return {headless::Messages().size(),
            headless::ShellCalls().size(),
            headless::OpenDialogs().size(),
            form->FullscreenMenuItem->Checked(),
            form->FFileName,
            Application->Terminated()};
  }
  // Holds just for the desktop set in ConfigureWindowSystem; a test that installs other monitors
  // has to compare bounds itself. The client size equals the whole screen because neither border
  // nor menu takes space. The form's own properties and the native window are checked separately,
  // so a change that reaches one of them alone is noticed.
  void ExpectFullScreen() {
    EXPECT_TRUE(form->FullscreenMenuItem->Checked());
    EXPECT_EQ(form->BorderStyle(), bsNone);
    EXPECT_EQ(form->Menu(), nullptr);
    EXPECT_EQ(form->Left(), 0);
    EXPECT_EQ(form->Top(), 0);
    EXPECT_EQ(form->ClientWidth(), 1280);
    EXPECT_EQ(form->ClientHeight(), 1024);
    const headless::WindowState native = NativeState();
    EXPECT_EQ(native.BorderStyle, bsNone);
    EXPECT_EQ(native.Menu, nullptr);
    EXPECT_EQ(native.Left, 0);
    EXPECT_EQ(native.Top, 0);
    EXPECT_EQ(native.Width, 1280);
    EXPECT_EQ(native.Height, 1024);
    EXPECT_TRUE(native.Topmost);
  }
  // The bounds are the outer ones, so callers that care about the video's shape check the client
  // size as well.
  void ExpectWindowed(const Bounds& bounds) {
    EXPECT_FALSE(form->FullscreenMenuItem->Checked());
    EXPECT_EQ(form->BorderStyle(), bsSizeable);
    EXPECT_EQ(form->Menu(), form->MainMenu);
    EXPECT_EQ(BoundsOf(*form), bounds);
    const headless::WindowState native = NativeState();
    EXPECT_EQ(native.BorderStyle, bsSizeable);
    EXPECT_EQ(native.Menu, form->MainMenu);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ((Bounds{native.Left, native.Top, native.Width, native.Height}), bounds);
    EXPECT_FALSE(native.Topmost);
  }
};

TEST_F(FullscreenTest, EnteringCoversTheDesktopAndLeavingRestoresTheBounds) {
  // Four different numbers, so a mix-up between the saved fields would show.
  form->SetBounds(123, 77, 600, 450);
  const Bounds before = BoundsOf(*form);
  const HWND handle = form->Handle();

  form->FullscreenMenuItem->Click();
  ExpectFullScreen();
  EXPECT_EQ(form->Handle(), handle);
  EXPECT_EQ(form->FSavedLeft, 123);
  EXPECT_EQ(form->FSavedTop, 77);
  EXPECT_EQ(form->FSavedWidth, 600);
  EXPECT_EQ(form->FSavedHeight, 450);
  // An assertion that stops the test, because back() below needs at least one recorded call.
  ASSERT_EQ(headless::WindowPosCalls().size(), 1u);
  const headless::WindowPosCall& topmost = headless::WindowPosCalls().back();
  EXPECT_EQ(topmost.Window, handle);
  EXPECT_EQ(topmost.InsertAfter, HWND_TOPMOST);
  EXPECT_EQ(topmost.Flags, StackingOnly);

  form->FullscreenMenuItem->Click();
  ExpectWindowed(before);
  EXPECT_EQ(form->Handle(), handle);
  ASSERT_EQ(headless::WindowPosCalls().size(), 2u);
  const headless::WindowPosCall& normal = headless::WindowPosCalls().back();
  EXPECT_EQ(normal.Window, handle);
  EXPECT_EQ(normal.InsertAfter, HWND_NOTOPMOST);
  EXPECT_EQ(normal.Flags, StackingOnly);
}

TEST_F(FullscreenTest, RoundTripWhilePlayingKeepsTheWindowAsItWas) {
  // The aspect rule is on; the border change on the way in must not reshape the window whose
  // bounds are saved, nor the menu coming back on the way out.
  PretendPlaying(640, 480);
  // At 640 x 480 a client width of 800 needs 800 x 480 / 640 = 600 lines, so the aspect rule grows
  // the requested 480 to 600.
  headless::UserResizeClient(*form, 800, 480);
  ASSERT_EQ(form->ClientHeight(), 600);
  const Bounds before = BoundsOf(*form);
  // The second round starts from what the first one restored, so a small drift in the saved bounds
  // would show up.
  for (int round = 0; round < 2; ++round) {
    form->FullscreenMenuItem->Click();
    ExpectFullScreen();
    form->FullscreenMenuItem->Click();
    ExpectWindowed(before);
    EXPECT_EQ(form->ClientWidth(), 800);
    EXPECT_EQ(form->ClientHeight(), 600);
  }
}

// Full screen covers exactly the monitor that holds most of the window, wherever the monitors
// lie, and leaving it gives back exactly the bounds before.
struct MonitorCase {
  const char* name;
  std::vector<TMonitorRect> monitors;  // the first is the primary
  Bounds window;
  TMonitorRect covered;
};

TEST_F(FullscreenTest, CoversTheMonitorThatHoldsTheWindowAndLeavingRestoresTheBounds) {
  // At the seam the window spans 700 to 1300: 324 pixels lie on the first monitor and 276 on the
  // second, so the first is covered. With the second monitor on the left it spans -500 to 100,
  // which puts 500 of its 600 pixels there.
  const MonitorCase cases[] = {
      {"one monitor whose desktop starts left of and above the origin",
       {{-200, -50, 1600, 900}},
       {100, 100, 600, 450},
       {-200, -50, 1600, 900}},
      {"two side by side, the window on the second",
       {{0, 0, 1024, 768}, {1024, 0, 1024, 768}},
       {1200, 100, 600, 450},
       {1024, 0, 1024, 768}},
      {"two side by side, the window across the seam, most of it on the first",
       {{0, 0, 1024, 768}, {1024, 0, 1024, 768}},
       {700, 100, 600, 450},
       {0, 0, 1024, 768}},
      {"the second left of the primary, most of the window on it",
       {{0, 0, 1024, 768}, {-1024, 0, 1024, 768}},
       {-500, 200, 600, 450},
       {-1024, 0, 1024, 768}},
      {"the second above the primary",
       {{0, 768, 1024, 768}, {0, 0, 1024, 768}},
       {200, 100, 600, 450},
       {0, 0, 1024, 768}},
      {"1280 x 1024 beside 1024 x 768, the window on the smaller",
       {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}},
       {1400, 150, 600, 450},
       {1280, 0, 1024, 768}},
  };
  // The same form serves each case, so a case has to end windowed before the next one replaces the
  // monitors and moves the window.
  for (const MonitorCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TMonitor> monitors;
    for (const TMonitorRect& r : c.monitors) {
      TMonitor m;
      // Number and primary flag are read before the push, so the first monitor gets 0 and primary,
      // the second 1 and not primary.
      m.MonitorNum = static_cast<int>(monitors.size());
      m.Primary = monitors.empty();
      // With the work area equal to the full bounds, these cases cannot tell the two apart; the
      // test with the maximised window can.
      m.BoundsRect = m.WorkareaRect = r;
      monitors.push_back(m);
    }
    headless::SetMonitors(monitors);
    form->SetBounds(c.window.Left, c.window.Top, c.window.Width, c.window.Height);
    form->FullscreenMenuItem->Click();
    EXPECT_EQ(BoundsOf(*form),
              (Bounds{c.covered.Left, c.covered.Top, c.covered.Width, c.covered.Height}));
    EXPECT_EQ(form->ClientWidth(), c.covered.Width);
    EXPECT_EQ(form->ClientHeight(), c.covered.Height);
    const headless::WindowState native = NativeState();
    EXPECT_EQ((Bounds{native.Left, native.Top, native.Width, native.Height}),
              (Bounds{c.covered.Left, c.covered.Top, c.covered.Width, c.covered.Height}));
    form->FullscreenMenuItem->Click();
    ExpectWindowed(c.window);
  }
}

TEST_F(FullscreenTest, F11EntersThroughTheMenuAndLeavesThroughTheKeyScan) {
  const Bounds before = BoundsOf(*form);
  headless::PressKey(*form, VK_F11);
  ExpectFullScreen();
  // The menu is detached by now, so this press can take effect only through the form's own key
  // handler.
  headless::PressKey(*form, VK_F11);
  ExpectWindowed(before);
}

// The user maximised the window and then went full screen: leaving gives the maximised window
// back, and restoring it then the bounds from before it was maximised, in the video's shape.
TEST_F(FullscreenTest, FromAMaximisedWindowAndBackItIsMaximisedAndThenRestoresAsBefore) {
  // Leaves 40 of the 1024 lines out at the top, so a maximised window (top 40, height 984) differs
  // from a full-screen one (top 0, height 1024).
  headless::SetWorkArea(0, 40, 1280, 984);
  PretendPlaying(640, 480);
  headless::UserResizeClient(*form, 800, 480);
  ASSERT_EQ(form->ClientHeight(), 600);
  const Bounds before = BoundsOf(*form);
  headless::UserMaximize(*form);
  ASSERT_EQ(form->WindowState(), wsMaximized);
  const Bounds maximised{0, 40, 1280, 984};
  ASSERT_EQ(BoundsOf(*form), maximised);

  // Both ways out are tried in turn, the second starting from the maximised window the first gave
  // back.
  for (const std::uint16_t leave : {VK_F11, VK_ESCAPE}) {
    SCOPED_TRACE(leave);
    headless::PressKey(*form, VK_F11);
    ExpectFullScreen();
    // The state stays maximised throughout, so it cannot serve to tell whether the form is in full
    // screen.
    EXPECT_EQ(form->WindowState(), wsMaximized);
    headless::PressKey(*form, leave);
    ExpectWindowed(maximised);
    EXPECT_EQ(form->WindowState(), wsMaximized);
  }

  headless::UserRestore(*form);
  EXPECT_EQ(form->WindowState(), wsNormal);
  ExpectWindowed(before);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 600);
}

TEST_F(FullscreenTest, EscapeLeavesFullScreenOnly) {
  const Bounds before = BoundsOf(*form);
  const Noticed idle = Notice();
  headless::PressKey(*form, VK_ESCAPE);
  EXPECT_EQ(Notice(), idle);
  ExpectWindowed(before);
  EXPECT_TRUE(headless::WindowPosCalls().empty());

  form->FullscreenMenuItem->Click();
  headless::PressKey(*form, VK_ESCAPE);
  ExpectWindowed(before);
  // Once out, another Escape does nothing more.
  headless::PressKey(*form, VK_ESCAPE);
  ExpectWindowed(before);
  // One call for entering and one for leaving; a third would mean the last Escape had acted.
  EXPECT_EQ(headless::WindowPosCalls().size(), 2u);
}

TEST_F(FullscreenTest, ModifiedEscapeAlsoLeaves) {
  form->FullscreenMenuItem->Click();
  // Unlike the menu shortcuts, which need their exact modifiers, Escape works with extra ones
  // held.
  headless::PressKey(*form, VK_ESCAPE, ssShift | ssCtrl);
  EXPECT_FALSE(form->FullscreenMenuItem->Checked());
}

TEST_F(FullscreenTest, CtrlOShowsTheOpenDialogInFullScreen) {
  form->FullscreenMenuItem->Click();
  // The answer has to be queued before the key press, since the dialog is asked for during it.
  headless::ScriptOpenDialog(headless::Cancel);
  headless::PressKey(*form, 'O', ssCtrl);
  ASSERT_EQ(headless::OpenDialogs().size(), 1u);
  EXPECT_EQ(Utf8(headless::OpenDialogs().front().DefaultExt), "bik");
  // Cancelled: still in full screen, nothing else changed.
  ExpectFullScreen();
}

TEST_F(FullscreenTest, CtrlOShowsTheOpenDialogWindowed) {
  headless::ScriptOpenDialog(headless::Cancel);
  headless::PressKey(*form, 'O', ssCtrl);
  // Exactly one dialog: with the menu attached, the menu shortcut and the form's key handler must
  // not both answer the same press.
  EXPECT_EQ(headless::OpenDialogs().size(), 1u);
}

TEST_F(FullscreenTest, AltF4ExitsInFullScreenAndWindowed) {
  form->FullscreenMenuItem->Click();
  headless::PressKey(*form, VK_F4, ssAlt);
  EXPECT_TRUE(Application->Terminated());
  // The key scan went on past Exit over a live window; it is freed after the loop.
  EXPECT_TRUE(headless::Window(form->Handle()).has_value());
  EXPECT_TRUE(form->FullscreenMenuItem->Checked());
  // Destroying the forms also clears the terminated state, without which the second half would
  // pass before its key press. The old form is gone, so the fixture's pointer is set to the new
  // one.
  Application->DestroyForms();

  Application->CreateForm(PlayForm);
  form = PlayForm;
  form->Show();
  headless::PressKey(*form, VK_F4, ssAlt);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(FullscreenTest, ShortcutsNeedTheirExactModifiers) {
  form->FullscreenMenuItem->Click();
  headless::ScriptOpenDialog(headless::Cancel);
  const Noticed before = Notice();
  headless::PressKey(*form, 'O');                    // no Ctrl
  headless::PressKey(*form, 'O', ssCtrl | ssShift);  // extra Shift
  headless::PressKey(*form, VK_F4);                  // no Alt
  headless::PressKey(*form, VK_F4, ssAlt | ssCtrl);  // extra Ctrl
  headless::PressKey(*form, VK_F11, ssShift);        // extra Shift
  EXPECT_EQ(Notice(), before);
  // The queued answer is still unused, which confirms that none of the presses opened a dialog.
  EXPECT_EQ(headless::PendingOpenDialogAnswers(), 1u);
}

TEST_F(FullscreenTest, NoKeyReachesCloseHomepageOrAbout) {
  // Every key with every set of modifiers, but the three shortcuts and Escape, which leave
  // full screen or end the program by design.
  PretendPlaying(640, 480);
  form->FullscreenMenuItem->Click();
  // Taken after entering, so the snapshot includes being in full screen and a key that left it
  // would be noticed.
  const Noticed before = Notice();
  const std::vector<TShiftState> shifts = {0,
                                           ssShift,
                                           ssCtrl,
                                           ssAlt,
                                           ssShift | ssCtrl,
                                           ssShift | ssAlt,
                                           ssCtrl | ssAlt,
                                           ssShift | ssCtrl | ssAlt};
  // Close, Homepage and About carry shortcut 0, so a key whose shortcut value is 0, such as key 0
  // without modifiers, must not be matched to them.
  for (unsigned key = 0; key <= 0x1FF; ++key) {
    if (key == VK_ESCAPE) continue;
    for (const TShiftState shift : shifts) {
      const TShortCut value = ShortCut(static_cast<std::uint16_t>(key), shift);
      // Ctrl+O is 16384 + 79 = 16463, F11 alone is 122, and Alt+F4 is 32768 + 115 = 32883.
      if (value == 16463 || value == 122 || value == 32883) continue;
      headless::PressKey(*form, static_cast<std::uint16_t>(key), shift);
      // Stops at the first difference, as the snapshot would no longer fit the keys after it.
      ASSERT_EQ(Notice(), before) << "key " << key << " shift " << shift;
    }
  }
  // Keys beyond the shortcut range, like an unmapped key would arrive.
  for (const unsigned key : {0x100u, 0x1234u, 0xFFFFu}) {
    headless::PressKey(*form, static_cast<std::uint16_t>(key), 0);
    ASSERT_EQ(Notice(), before) << "key " << key;
  }
  // The snapshot reads just the menu item's check mark; this confirms that the window itself still
  // covers the screen.
  ExpectFullScreen();
}

TEST_F(FullscreenTest, KeyIsLeftUnhandledForTheDefaultHandling) {
  form->FullscreenMenuItem->Click();
  std::uint16_t key = 'A';
  // Called directly so that the key can be read afterwards. By VCL convention a handler sets it to
  // 0 to swallow the press; here it stays as it was both for a key that matches nothing and for
  // F11, which does act.
  form->FormKeyDown(form, key, 0);
  EXPECT_EQ(key, 'A');
  key = VK_F11;
  form->FormKeyDown(form, key, 0);
  EXPECT_FALSE(form->FullscreenMenuItem->Checked());
  EXPECT_EQ(key, VK_F11);
}

}  // namespace
}  // namespace window_test
