// SPDX-License-Identifier: GPL-2.0-or-later
// The form's window: its title and handle, its layout and bounds under border and menu changes,
// full screen, colour, a drag on its frame, answers that come late or refuse, and handlers that
// throw.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Forms.h"
#include "GtkWindowFixture.h"
#include "WinApi.h"
#include "XDriver.h"
#include "common/Native.h"

using namespace gtkwindowtest;

namespace {

TEST_F(GtkWindowTest, TitleReadsBackAndHandleIsInsideTheToplevel) {
  form->SetBounds(50, 60, 420, 330);
  // Taken before Show and compared again afterwards: a client window made anew on showing would
  // change the handle and break code that had kept the old one.
  const HWND handle = form->Handle();
  ASSERT_NE(handle, nullptr) << "Handle before the form is shown";
  const XWindow top = ShowAndFind(u"Vidorra - /films/Ünïcödé \"intro\".bik");
  ASSERT_NE(top, 0u);
  EXPECT_EQ(X.Title(top), "Vidorra - /films/Ünïcödé \"intro\".bik");
  EXPECT_EQ(form->Handle(), handle);
  EXPECT_EQ(X.ToplevelOf(Xid(*form)), top);
  EXPECT_NE(Xid(*form), top) << "the client area is a window of its own";
}

// One row of the layout table. The name becomes part of the test's name, so it must be unique and
// hold only characters googletest accepts there, which rules out spaces and dashes.
struct LayoutCase {
  const char* name;
  TBorderStyle style;
  bool menu;
};

class GtkLayoutTest : public GtkWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

// The outer size set on the form must split into frame, menu bar and client. With 500 by 360
// outside, a frame of 1 left, 1 right, 20 top and 1 bottom and a bar of 25, the client would be
// 498 by 314.
TEST_P(GtkLayoutTest, OuterBoundsAreClientPlusFrameAndMenuBar) {
  TestMenu menu;
  const LayoutCase& c = GetParam();
  form->SetBorderStyle(c.style);
  if (c.menu) form->SetMenu(&menu.menu);
  form->SetBounds(120, 90, 500, 360);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  EXPECT_TRUE(Matches(top)) << Describe(top);
  EXPECT_EQ(X.Decorated(top), c.style == bsSizeable);

  // The backend's own figures are checked against what the window manager reports, because the
  // form's arithmetic between outer and client size rests on them.
  const TFrameExtents e =
      FormBackend::Native(*form).Extents(c.style, c.menu ? &menu.menu : nullptr);
  // When the window manager reports no extents, default ones stand in, so a window without a frame
  // is still compared and not skipped.
  const xdriver::FrameExtents f = X.Frame(top).value_or(xdriver::FrameExtents{});
  EXPECT_EQ(f.left, e.Left);
  EXPECT_EQ(f.top, e.Top);
  EXPECT_EQ(f.right, e.Right);
  EXPECT_EQ(f.bottom, e.Bottom);
  EXPECT_EQ(c.menu, e.MenuBar > 0);

  // The toplevel leaves out the frame but includes the menu bar, while the client window leaves
  // out both. So the two share x and width, and differ in y and height by exactly the bar.
  const Rect toplevel = X.ClientGeometry(top), client = X.ClientGeometry(Xid(*form));
  EXPECT_EQ(client.x, toplevel.x);
  EXPECT_EQ(client.y, toplevel.y + e.MenuBar) << "the client area sits below the menu bar";
  EXPECT_EQ(toplevel.width, form->ClientWidth());
  EXPECT_EQ(toplevel.height, form->ClientHeight() + e.MenuBar);
  EXPECT_EQ(form->Width(), form->ClientWidth() + e.Left + e.Right);
  EXPECT_EQ(form->Height(), form->ClientHeight() + e.Top + e.Bottom + e.MenuBar);
}

// Both border styles, each with and without a menu, so that an error in the frame cannot hide
// behind one in the bar.
INSTANTIATE_TEST_SUITE_P(Layouts, GtkLayoutTest,
                         ::testing::Values(LayoutCase{"SizeableWithMenu", bsSizeable, true},
                                           LayoutCase{"SizeablePlain", bsSizeable, false},
                                           LayoutCase{"BorderlessWithMenu", bsNone, true},
                                           LayoutCase{"BorderlessPlain", bsNone, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// Border and menu come and go while the outer bounds stay put: the client area takes the room they
// give up and hands it back when they return. The windows themselves must survive, since the
// handle is compared after each change.
TEST_F(GtkWindowTest, BorderAndMenuChangesKeepOuterBoundsAndHandle) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  form->SetBounds(100, 100, 500, 400);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const HWND handle = form->Handle();
  const Rect outer = ModelBounds(*form);
  const int clientHeight = form->ClientHeight(), clientWidth = form->ClientWidth();
  // Asked without a menu, so these are the frame's sides alone; the bar is still attached at the
  // first step and must not be counted there.
  const TFrameExtents frame = FormBackend::Native(*form).Extents(bsSizeable, nullptr);

  form->SetBorderStyle(bsNone);
  EXPECT_TRUE(xdriver::WaitFor([&] { return !X.Decorated(top); }, kWait, Pump));
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), outer);
  EXPECT_EQ(form->ClientWidth(), clientWidth + frame.Left + frame.Right);
  EXPECT_EQ(form->Handle(), handle);
  EXPECT_EQ(X.ToplevelOf(Xid(*form)), top);

  form->SetMenu(nullptr);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), outer);
  EXPECT_EQ(form->ClientHeight(), outer.height) << "borderless and without menu: all client";
  EXPECT_EQ(X.ClientGeometry(Xid(*form)).y, X.ClientGeometry(top).y);

  form->SetBorderStyle(bsSizeable);
  form->SetMenu(&menu.menu);
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Decorated(top); }, kWait, Pump));
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), outer);
  EXPECT_EQ(form->ClientHeight(), clientHeight);
  EXPECT_EQ(form->Handle(), handle);
  // An equal handle would not show that the X window behind it is still there, so the server is
  // asked as well.
  EXPECT_TRUE(X.Exists(Xid(*form)));
}

// Goes to full screen and back by the form's properties alone. No call asks for full screen by
// name; the state must follow from a borderless form that covers the desktop.
TEST_F(GtkWindowTest, FullScreenLikeTheProgramCoversTheScreen) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const Rect before = ModelBounds(*form);
  // Border and menu go first, so that client size and outer size are the same. With either still
  // there, a client of the desktop's size would make the window larger than the screen.
  form->SetBorderStyle(bsNone);
  form->SetMenu(nullptr);
  form->SetTop(0);
  form->SetLeft(0);
  form->SetClientHeight(Screen->DesktopHeight());
  form->SetClientWidth(Screen->DesktopWidth());
  // SWP_NOSIZE and SWP_NOMOVE make the four zeros count for nothing; only the stacking changes,
  // which shows as the ABOVE state below.
  ASSERT_EQ(SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE),
            TRUE);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(X.OuterGeometry(top), X.ScreenSize());
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return X.HasWmState(top, "_NET_WM_STATE_ABOVE"); }, kWait, Pump));
  // The window manager's full screen, which puts it over every panel.
  EXPECT_TRUE(X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN"));

  // The saved numbers are outer ones, so the menu can come back last: its bar is taken from the
  // client area and the height set here stays.
  form->SetBorderStyle(bsSizeable);
  form->SetTop(before.y);
  form->SetLeft(before.x);
  form->SetHeight(before.height);
  form->SetWidth(before.width);
  ASSERT_EQ(SetWindowPos(form->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE),
            TRUE);
  form->SetMenu(&menu.menu);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), before);
  EXPECT_EQ(X.OuterGeometry(top), before);
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return !X.HasWmState(top, "_NET_WM_STATE_ABOVE"); }, kWait, Pump));
  EXPECT_FALSE(X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN"));
}

// mutter makes a borderless window of the monitor's size full screen by itself. The border's
// return must leave that state too, and the bounds from before must come back.
TEST_F(GtkWindowTest, TheBordersReturnLeavesAFullScreenTheWindowManagerSet) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  form->SetBounds(120, 90, 500, 400);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const Rect before = ModelBounds(*form);
  form->SetBorderStyle(bsNone);
  form->SetMenu(nullptr);
  form->SetBounds(0, 0, Screen->DesktopWidth(), Screen->DesktopHeight());
  EXPECT_TRUE(Settled(top)) << Describe(top);
  // Sent over the test's own X connection, past the form, so the state comes to the form from
  // outside.
  X.ChangeState(top, true, "_NET_WM_STATE_FULLSCREEN");
  ASSERT_TRUE(
      xdriver::WaitFor([&] { return X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN"); }, kWait, Pump));

  form->SetBorderStyle(bsSizeable);
  form->SetBounds(before.x, before.y, before.width, before.height);
  form->SetMenu(&menu.menu);
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return !X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN"); }, kWait, Pump))
      << "the window manager's full screen stayed";
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), before);
  EXPECT_EQ(X.OuterGeometry(top), before);
  EXPECT_TRUE(X.Decorated(top));
}

// Bounds set one side at a time in one handler reach the window system together: the window
// ends where the model says, the model keeps what was set, and nothing is left to settle.
TEST_F(GtkWindowTest, SidesSetOneByOneArriveAsOnePlacement) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  struct Step {
    int left, top, clientWidth, clientHeight;
  };
  // Nothing is pumped between the four setters. From the first step to the second the model passes
  // through 300 by 650 at 0,0, then 300 by 200, then 200,0 before it reaches 200,150; none of
  // these halfway bounds may be what remains.
  for (const Step& s : {Step{0, 0, 900, 650}, Step{200, 150, 300, 200}, Step{10, 20, 640, 480}}) {
    form->SetClientWidth(s.clientWidth);
    form->SetClientHeight(s.clientHeight);
    form->SetLeft(s.left);
    form->SetTop(s.top);
    EXPECT_TRUE(Settled(top)) << Describe(top);
    EXPECT_EQ(form->Left(), s.left);
    EXPECT_EQ(form->Top(), s.top);
    EXPECT_EQ(form->ClientWidth(), s.clientWidth);
    EXPECT_EQ(form->ClientHeight(), s.clientHeight);
  }
}

TEST_F(GtkWindowTest, ColorFillsTheClientArea) {
  form->SetBounds(200, 150, 360, 280);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  for (const TColor color : {clBtnFace, TColor(0x0000FF), TColor(0x00C000), clBlack}) {
    form->SetColor(color);
    const Rgb expected = ColorOf(color);
    double share = 0;
    // Painting follows the colour change in its own time, so the area is grabbed again until over
    // 99 percent matches. The share lives outside the lambda so that a failure can print the last
    // one measured.
    EXPECT_TRUE(xdriver::WaitFor(
        [&] {
          share = X.Grab(X.ClientGeometry(Xid(*form))).Share(expected);
          return share > 0.99;
        },
        kWait, Pump))
        << "colour " << std::hex << color << ": " << share << " of the client area";
    if (color == clBtnFace) Screenshot("plain-form");
  }
}

TEST_F(GtkWindowTest, UserDragOnTheFrameCornerReachesTheModel) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  form->SetBounds(100, 100, 400, 300);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const int width = form->ClientWidth(), height = form->ClientHeight();
  // Drops the resizes that came from showing the form, so the last entry checked below can only
  // come from the drag.
  resizes.clear();
  X.DragBottomRightCorner(top, 80, 50);
  // Half the drag's 80 pixels is enough to show that it has begun: from a width of 400 the wait
  // ends at 441. The exact size is checked only after the window has settled.
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return X.ClientGeometry(top).width > width + 40; }, kWait, Pump))
      << "the window manager did not resize: " << Describe(top);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(form->ClientWidth(), width + 80);
  EXPECT_EQ(form->ClientHeight(), height + 50);
  ASSERT_FALSE(resizes.empty());
  // Only the last resize is compared, as a drag may deliver several sizes on its way.
  EXPECT_EQ(resizes.back(), (Rect{0, 0, width + 80, height + 50}));
}

TEST_F(GtkWindowTest, AnswersToEarlierRequestsNeverReachTheModel) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  // Each size is asked for while the window system may still be answering the one before; a
  // resize the model sees must always be the latest size asked for.
  int requested = form->ClientWidth();
  // An answer to an old request would show here as an unequal pair: if the 300 arrives after 520
  // was asked for and is let into the model, the entry is (300, 520).
  std::vector<std::pair<int, int>> seen;  // (client width at OnResize, latest request)
  form->OnResize = [&](TObject*) { seen.emplace_back(form->ClientWidth(), requested); };
  // The widths go up and down, so neighbouring requests always differ and a late answer cannot
  // pass for the current one. The last of the fifteen is 450, which the model must hold at the
  // end.
  for (int round = 0; round < 3; ++round)
    for (int w : {300, 520, 340, 610, 450}) {
      // Noted before the setter runs, so that an OnResize raised from within it is already
      // compared with the new width.
      requested = w;
      form->SetClientWidth(w);
      Pump();
    }
  // Keeps the handler listening after the last request, so that answers still on their way have
  // time to show up in the list.
  Linger(1500ms);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(form->ClientWidth(), 450);
  for (const auto& [got, latest] : seen) EXPECT_EQ(got, latest) << "a stale size reached OnResize";
}

TEST_F(GtkWindowTest, ChangesMadeWhileTheWindowManagerTakesTheWindowHoldInTheEnd) {
  // Made at once after Show, before the window manager has mapped the window: openbox applies
  // the requests that reach it meanwhile in another order than they came.
  form->SetCaption(u"xharness");
  form->SetBounds(100, 80, 420, 330);
  // Measured with the border on and before Show. The border goes and returns below, so the same
  // client size must come out at the end.
  const int clientWidth = form->ClientWidth(), clientHeight = form->ClientHeight();
  form->Show();
  form->SetBorderStyle(bsNone);
  // Lets the borderless state go out before the border is set back; without it the two changes
  // could cancel out inside the form and test nothing.
  Pump();
  form->SetBorderStyle(bsSizeable);
  Pump();
  const XWindow top = X.FindWindowByTitle("xharness", kWait, Pump);
  ASSERT_NE(top, 0u);
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Viewable(top); }, kWait, Pump));
  // Long enough for a late answer to an earlier request to arrive.
  Linger(1500ms);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(form->Left(), 100);
  EXPECT_EQ(form->Top(), 80);
  EXPECT_EQ(form->ClientWidth(), clientWidth);
  EXPECT_EQ(form->ClientHeight(), clientHeight);
}

TEST_F(GtkWindowTest, WhatTheWindowSystemRefusesIsReported) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  // The menu bar's items need some width; a client narrower than that is not given.
  TestMenu menu;
  form->SetMenu(&menu.menu);
  // The least width depends on the menu bar's items, so no exact number is expected: the form must
  // only report what the window really got.
  form->SetClientWidth(2);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_GE(form->ClientWidth(), 2);
  // A size that may be larger than the screen. Granted or cut down, either passes, as long as
  // model and window agree.
  form->SetBounds(0, 0, 3000, 2500);
  EXPECT_TRUE(Settled(top)) << Describe(top);
}

// No exception may unwind through GLib's frames: what a handler run from a GTK callback throws
// is shown as an error titled "Error", and the window goes on answering.
TEST_F(GtkWindowTest, AHandlerThatThrowsIsReportedAndTheWindowLivesOn) {
  TestMenu menu;
  int thrown = 0;
  // Counts before it throws, so that the wait below can tell a handler that ran from an error box
  // that came from elsewhere.
  const auto fail = [&thrown] {
    ++thrown;
    throw std::runtime_error("the handler failed");
  };
  menu.open->OnClick = [&](TObject*) { fail(); };
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));
  // Each case names a way from a GTK callback into a handler. The arm step installs the throwing
  // handler and the act step sets it off; the menu cases arm nothing because Open already throws.
  struct Case {
    const char* what;
    bool menu;
    std::function<void()> arm, act;
  };
  const Case cases[] = {
      {"a key press", false,
       [&] { form->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) { fail(); }; },
       [&] { X.Press("space"); }},
      {"a menu shortcut", true, [] {}, [&] { X.Press("ctrl+o"); }},
      {"a menu item chosen from the menu bar", true, [] {},
       [&] {
         X.Press("F10");
         Linger(400ms);
         X.Press("Down");
         Linger(100ms);
         X.Press("Return");
       }},
      {"a resize by the window manager", false, [&] { form->OnResize = [&](TObject*) { fail(); }; },
       [&] { X.DragBottomRightCorner(top, 40, 30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Attaching or detaching the menu changes the client height, so this has to settle before
    // arming; otherwise the throwing OnResize could go off here and not from the drag.
    form->SetMenu(c.menu ? &menu.menu : nullptr);
    ASSERT_TRUE(Settled(top)) << Describe(top);
    c.arm();
    const int before = thrown;
    {
      // In place before the act, because the error box waits for an answer while it is open. The
      // inner scope ends the answerer before the form is tried again.
      DialogAnswerer answer("Error");
      c.act();
      EXPECT_TRUE(xdriver::WaitFor([&] { return answer.found && thrown > before; }, kWait, Pump));
      EXPECT_TRUE(xdriver::WaitFor([&] { return answer.closedByKey.load(); }, kWait, Pump))
          << "no error shown, or it did not close";
    }
    // The recording handler comes back, or the space pressed below would throw again after the
    // first case and never reach the key list.
    form->OnKeyDown = [this](TObject*, std::uint16_t& key, TShiftState shift) {
      keys.push_back(KeyPress{key, shift});
    };
    // Cleared before the menu is taken off, since that resizes the client and would set off the
    // throwing handler with nobody there to answer the box.
    form->OnResize = nullptr;
    // Still there, and still answering.
    keys.clear();
    form->SetMenu(nullptr);
    ASSERT_TRUE(Settled(top)) << Describe(top);
    // The message box had the focus.
    ASSERT_TRUE(X.Activate(top, kWait, Pump));
    X.Press("space");
    EXPECT_TRUE(xdriver::WaitFor([&] { return !keys.empty(); }, kWait, Pump));
  }
}
}  // namespace
