// SPDX-License-Identifier: GPL-2.0-or-later
// The form's contract on every backend: properties read back, geometry, OnResize, Handle, Close.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContractSupport.h"
#include "Forms.h"
#include "Menus.h"
#include "WinApi.h"

namespace {
using contract::Bounds;
using contract::FormTest;
using contract::ResizeLog;
using contract::Settle;
using contract::WaitUntil;

using FormsContract = FormTest;

// Edges may touch, so a rectangle lies inside itself. Left + Width is the first column past the
// right edge: 0 + 1920 fits an outer width of 1920, 1 + 1920 does not.
bool Inside(const TMonitorRect& inner, const TMonitorRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top &&
         inner.Left + inner.Width <= outer.Left + outer.Width &&
         inner.Top + inner.Height <= outer.Top + outer.Height;
}

TEST_F(FormsContract, CaptionReadsBack) {
  // Backslashes, quotes and letters beyond ASCII must come back unchanged. The empty caption comes
  // last, after a long one, so clearing a title is covered as well.
  const std::vector<String> captions = {
      u"Vidorra",
      u"Vidorra - /home/user/videos/intro.bik",
      u"Vidorra - C:\\Games\\Movies\\\"quoted\" name.bik",
      u"\u00c4rger \u00fcber \u65e5\u672c",
      u"",
  };
  for (const String& caption : captions) {
    form->SetCaption(caption);
    // Messages are handled before the read, so an echo from the window system that altered the
    // caption would be noticed.
    Settle();
    EXPECT_TRUE(form->Caption() == caption);
  }
}

TEST_F(FormsContract, ColorReadsBack) {
  // Each colour must read back as the very value set, clBtnFace included, not as another value
  // that looks the same.
  for (TColor color : {clBlack, clBtnFace, TColor{0x123456}, TColor{0xFFFFFF}}) {
    form->SetColor(color);
    Settle();
    EXPECT_EQ(form->Color(), color);
  }
}

// One row of the setter test. The changes are relative, because the frame's size, and with it the
// absolute client size, differs between desktops.
struct BoundsChange {
  const char* name;
  std::function<void(TForm&)> apply;
  int clientDx, clientDy;  // the change of the client size it must give
  int dLeft, dTop;
};

TEST_F(FormsContract, SettersChangeTheClientSizeAndFireOnResizeOncePerChange) {
  // The rows build on each other: from an outer width of 420, the first gives 460, the third 410,
  // "Width" 434 and "SetBounds" 444. Rows that set the present value, or only move the form, must
  // leave the client size alone and fire nothing.
  const std::vector<BoundsChange> changes = {
      {"ClientWidth", [](TForm& f) { f.SetClientWidth(f.ClientWidth() + 40); }, 40, 0, 0, 0},
      {"ClientHeight", [](TForm& f) { f.SetClientHeight(f.ClientHeight() + 30); }, 0, 30, 0, 0},
      {"smaller ClientWidth", [](TForm& f) { f.SetClientWidth(f.ClientWidth() - 50); }, -50, 0, 0,
       0},
      {"Width", [](TForm& f) { f.SetWidth(f.Width() + 24); }, 24, 0, 0, 0},
      {"Height", [](TForm& f) { f.SetHeight(f.Height() - 16); }, 0, -16, 0, 0},
      {"SetBounds",
       [](TForm& f) { f.SetBounds(f.Left() + 5, f.Top() + 7, f.Width() + 10, f.Height() + 20); },
       10, 20, 5, 7},
      {"same ClientWidth", [](TForm& f) { f.SetClientWidth(f.ClientWidth()); }, 0, 0, 0, 0},
      {"same ClientHeight", [](TForm& f) { f.SetClientHeight(f.ClientHeight()); }, 0, 0, 0, 0},
      {"same Width", [](TForm& f) { f.SetWidth(f.Width()); }, 0, 0, 0, 0},
      {"Left", [](TForm& f) { f.SetLeft(f.Left() + 12); }, 0, 0, 12, 0},
      {"Top", [](TForm& f) { f.SetTop(f.Top() + 9); }, 0, 0, 0, 9},
  };
  ResizeLog log;
  log.Attach(*form);
  for (const BoundsChange& change : changes) {
    SCOPED_TRACE(change.name);
    // Taken anew for each row, so a row's expectation starts from where the row before it left the
    // form.
    const Bounds b = Bounds::Of(*form);
    // Outer = client + frame, and the frame does not change with the size.
    const Bounds expected{b.left + change.dLeft,           b.top + change.dTop,
                          b.width + change.clientDx,       b.height + change.clientDy,
                          b.clientWidth + change.clientDx, b.clientHeight + change.clientDy};
    // OnResize follows the client size alone; a pure move is no resize.
    const bool resized = change.clientDx != 0 || change.clientDy != 0;
    // The log stays attached through all rows, so its count starts again for each.
    log.count = 0;

    // No messages are handled between this call and the checks after it, so a backend that updates
    // the form only when the window system answers fails here.
    change.apply(*form);
    // The model takes the change at once and tells the program before the setter returns.
    EXPECT_EQ(Bounds::Of(*form), expected);
    EXPECT_EQ(log.count, resized ? 1 : 0);
    if (resized) {
      EXPECT_EQ(log.lastClientWidth, expected.clientWidth);
      EXPECT_EQ(log.lastClientHeight, expected.clientHeight);
    }

    // The window system's answer confirms it: no second event, nothing moves back.
    EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == expected; }));
    // The wait above can succeed at once, as the form already holds the expected bounds. These
    // extra rounds give a late answer the chance to arrive, and the checks are then repeated to
    // catch a second event or a jump back.
    Settle();
    EXPECT_EQ(Bounds::Of(*form), expected);
    EXPECT_EQ(log.count, resized ? 1 : 0);
  }
}

TEST_F(FormsContract, OuterBoundsAreTheClientSizePlusTheFrame) {
  // The frame is measured, not assumed. With a frame of 8 x 30, for example, an outer size of 500
  // x 360 must leave a client of 492 x 330, and a client of 333 x 222 must give an outer size of
  // 341 x 252.
  const int frameWidth = FrameWidth(), frameHeight = FrameHeight();
  EXPECT_GE(frameWidth, 0);
  EXPECT_GE(frameHeight, 0);

  form->SetWidth(500);
  form->SetHeight(360);
  EXPECT_EQ(form->ClientWidth(), 500 - frameWidth);
  EXPECT_EQ(form->ClientHeight(), 360 - frameHeight);

  form->SetClientWidth(333);
  form->SetClientHeight(222);
  EXPECT_EQ(form->Width(), 333 + frameWidth);
  EXPECT_EQ(form->Height(), 222 + frameHeight);
  // The sizes must have settled before the border goes, or an answer to the earlier request could
  // mix with the next change.
  ASSERT_TRUE(WaitUntil([&] { return form->ClientWidth() == 333 && form->ClientHeight() == 222; }));

  // Without border and menu there is no frame at all.
  form->SetBorderStyle(bsNone);
  // With no frame left, outer and client size are the same number, so setting either one must show
  // in the other.
  ASSERT_TRUE(WaitUntil([&] { return FrameWidth() == 0 && FrameHeight() == 0; }));
  form->SetClientWidth(300);
  EXPECT_EQ(form->Width(), 300);
  form->SetHeight(200);
  EXPECT_EQ(form->ClientHeight(), 200);
}

// The window system holds the client at a smallest size (a menu bar's items, the smallest
// window it draws); the form tells it, and a smaller request ends there, menu or not.
TEST_F(FormsContract, NoClientSmallerThanTheSmallestTheWindowSystemGrants) {
  // The form gets only a pointer to this local menu, while the form itself lives on until
  // TearDown.
  TMainMenu menu;
  for (const char16_t* caption : {u"File", u"Help"}) {
    TMenuItem* item = menu.Items()->Add(std::make_unique<TMenuItem>());
    item->SetCaption(caption);
  }
  // Both cases are needed: a menu bar can raise the smallest width, and taking it away must not
  // leave a stale limit behind.
  for (const bool attached : {true, false}) {
    SCOPED_TRACE(attached ? "with the menu" : "without the menu");
    form->SetMenu(attached ? &menu : nullptr);
    Settle();
    // Read after the messages are handled, since a menu just attached or removed can change the
    // limits.
    const int smallestWidth = form->MinClientWidth(), smallestHeight = form->MinClientHeight();
    EXPECT_GE(smallestWidth, 0);
    EXPECT_GE(smallestHeight, 0);
    // An upper bound on the limits keeps the test meaningful: 320 x 240, asked for below, lies
    // above them and must be granted in full.
    EXPECT_LT(smallestWidth, 300) << "a smallest width no window needs";
    EXPECT_LT(smallestHeight, 200);
    // A request of 1 x 1 ends at the larger of 1 and the limit: a limit of 120 gives 120, a limit
    // of 0 gives 1.
    form->SetClientWidth(1);
    form->SetClientHeight(1);
    EXPECT_TRUE(WaitUntil([&] {
      return form->ClientWidth() == std::max(smallestWidth, 1) &&
             form->ClientHeight() == std::max(smallestHeight, 1);
    })) << form->ClientWidth()
        << " x " << form->ClientHeight() << ", smallest " << smallestWidth << " x "
        << smallestHeight;
    // The form must grow again after being held at its limit, and the second round starts from a
    // known size.
    form->SetClientWidth(320);
    form->SetClientHeight(240);
    EXPECT_TRUE(
        WaitUntil([&] { return form->ClientWidth() == 320 && form->ClientHeight() == 240; }));
  }
  // The form must hold no pointer to the menu when the menu goes out of scope at the end of this
  // test.
  form->SetMenu(nullptr);
}

TEST_F(FormsContract, BorderChangeKeepsTheOuterBoundsAndTheClientTakesTheFrame) {
  // A window manager may still be placing the window. Bounds taken before it is done would not be
  // those to come back to.
  ASSERT_TRUE(WaitUntil([&] { return form->Left() == 100 && form->Top() == 80; }));
  const Bounds sizeable = Bounds::Of(*form);
  // The outer rectangle stays and the client grows to fill it: a client of 412 x 300 in a form of
  // 420 x 330 becomes 420 x 330.
  const Bounds borderless = sizeable.WithClient(sizeable.width, sizeable.height);
  ResizeLog log;
  log.Attach(*form);

  form->SetBorderStyle(bsNone);
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_EQ(Bounds::Of(*form), borderless);
  EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == borderless; }));
  Settle();
  EXPECT_EQ(Bounds::Of(*form), borderless);
  // Where the frame takes no space the client size does not change, and then no event is due.
  EXPECT_EQ(log.count, sizeable == borderless ? 0 : 1);

  form->SetBorderStyle(bsSizeable);
  EXPECT_EQ(form->BorderStyle(), bsSizeable);
  // The bounds are awaited here and not read at once as for bsNone, because the space the frame
  // takes can depend on the window system's answer.
  EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == sizeable; }));
  Settle();
  EXPECT_EQ(Bounds::Of(*form), sizeable);

  // Setting the style it has already changes nothing.
  log.count = 0;
  form->SetBorderStyle(bsSizeable);
  Settle();
  EXPECT_EQ(Bounds::Of(*form), sizeable);
  EXPECT_EQ(log.count, 0);
}

TEST_F(FormsContract, HandleIsOneNonNullWindowForTheFormsLife) {
  // Timers and SetWindowPos find the form by this value. A backend that has to rebuild its window
  // for a new border must therefore still report the same handle.
  const HWND handle = form->Handle();
  ASSERT_NE(handle, nullptr);
  form->SetBorderStyle(bsNone);
  Settle();
  EXPECT_EQ(form->Handle(), handle);
  form->SetBounds(0, 0, 640, 480);
  Settle();
  EXPECT_EQ(form->Handle(), handle);
  form->SetBorderStyle(bsSizeable);
  Settle();
  EXPECT_EQ(form->Handle(), handle);

  // Not freed here: Application owns the forms it creates, and TearDown's DestroyForms takes this
  // one too.
  TForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_NE(second->Handle(), nullptr);
  EXPECT_NE(second->Handle(), handle);
}

TEST_F(FormsContract, TopmostChangeLeavesTheBoundsAlone) {
  ASSERT_TRUE(WaitUntil([&] { return form->Left() == 100 && form->Top() == 80; }));
  const Bounds before = Bounds::Of(*form);
  // The calls below pass zeros for place and size, which these flags tell SetWindowPos to ignore.
  // Without them the form would be sent to (0, 0) with no size.
  const UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
  // The Win32 values 1, 2 and 16 add up to 19.
  ASSERT_EQ(flags, 19u);

  // Win32 promises only a nonzero result for success, so the test compares with FALSE and not with
  // TRUE.
  EXPECT_NE(SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, flags), FALSE);
  Settle();
  EXPECT_EQ(Bounds::Of(*form), before);

  EXPECT_NE(SetWindowPos(form->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, flags), FALSE);
  Settle();
  EXPECT_EQ(Bounds::Of(*form), before);
}

// Maximised, the form covers the work area and reads so; restored, it has exactly the bounds
// from before, twice over, and its setters act on it again.
TEST_F(FormsContract, MaximiseCoversTheWorkAreaAndRestoreGivesBackTheBounds) {
  ASSERT_TRUE(WaitUntil([&] { return form->Left() == 100 && form->Top() == 80; }));
  const Bounds before = Bounds::Of(*form);
  EXPECT_EQ(form->WindowState(), wsNormal);
  ResizeLog resizes;
  resizes.Attach(*form);
  // The second round shows that maximising stored the normal bounds afresh and did not keep the
  // maximised ones as those to restore.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The log counts over both rounds, so each compares with its own start. It asks for at least
    // one more event, since the way to the maximised size may take several steps.
    const int resized = resizes.count;
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    // Over the work area, within the frame that a maximised window may lose.
    EXPECT_TRUE(WaitUntil([&] {
      // On a work area of 1920 x 1040 this accepts a width from 1904 and a height from 1000; the
      // two checks after it cap them at 1936 and 1056.
      return form->Width() >= Screen->WorkAreaWidth() - 16 &&
             form->Height() >= Screen->WorkAreaHeight() - 40;
    })) << testing::PrintToString(Bounds::Of(*form));
    EXPECT_LE(form->Width(), Screen->WorkAreaWidth() + 16);
    EXPECT_LE(form->Height(), Screen->WorkAreaHeight() + 16);
    EXPECT_GT(resizes.count, resized);
    Settle();
    EXPECT_EQ(form->WindowState(), wsMaximized);

    form->SetWindowState(wsNormal);
    EXPECT_EQ(form->WindowState(), wsNormal);
    // All six values must match, the client size too, so a frame that came back with another
    // thickness would fail.
    EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == before; }))
        << testing::PrintToString(Bounds::Of(*form));
    Settle();
    EXPECT_EQ(form->WindowState(), wsNormal);
  }
  // A form that still thought itself maximised could swallow this change or undo it.
  form->SetClientWidth(before.clientWidth + 20);
  EXPECT_TRUE(WaitUntil([&] { return form->ClientWidth() == before.clientWidth + 20; }));
}

// A form laid out at twice the screen's density comes up at half its designed size.
class HalfScaleForm : public TForm {
 public:
  // The sizes are in the form's design density, set to twice the screen's: on a screen of 96 the
  // form claims 192, and creation scales it by 96 / 192. The width is odd so that halving it
  // leaves a fraction to round.
  HalfScaleForm() {
    SetClientWidth(401);
    SetClientHeight(300);
    SetPixelsPerInch(Screen->PixelsPerInch() * 2);
  }
};

TEST_F(FormsContract, DefinitionIsScaledToTheScreensDensity) {
  // The scale is a ratio of densities, so zero would make the rest meaningless.
  ASSERT_GT(Screen->PixelsPerInch(), 0);
  HalfScaleForm* scaled = nullptr;
  Application->CreateForm(scaled);
  // 401 / 2 = 200.5: halves round away from zero.
  EXPECT_EQ(scaled->ClientWidth(), 201);
  EXPECT_EQ(scaled->ClientHeight(), 150);
  // The form must report the screen's density once scaled, or it would still look like one waiting
  // to be scaled.
  EXPECT_EQ(scaled->PixelsPerInch(), Screen->PixelsPerInch());
}

TEST_F(FormsContract, DesktopCenterPositionCentresTheFormWhenShown) {
  TForm* centred = nullptr;
  Application->CreateForm(centred);
  centred->SetClientWidth(300);
  centred->SetClientHeight(200);
  centred->SetPosition(poDesktopCenter);
  centred->Show();
  // Centred on the desktop where that lies wholly inside one monitor's work area (one monitor
  // with no panel in the way), else on the primary monitor's work area.
  int left = Screen->DesktopLeft() + (Screen->DesktopWidth() - centred->Width()) / 2;
  // DesktopTop is added because a desktop need not start at 0. The outer size is used, so the
  // frame is centred with the client: a height of 230 on a desktop of 1080 starts at 425.
  int top = Screen->DesktopTop() + (Screen->DesktopHeight() - centred->Height()) / 2;
  const TMonitorRect atCentre{left, top, centred->Width(), centred->Height()};
  bool clear = false;
  TMonitorRect primary;
  for (int i = 0; i < Screen->MonitorCount(); ++i) {
    const TMonitor m = Screen->Monitors(i);
    // Two monitors of 1920 side by side put the centre on their seam: a form 308 wide would span
    // 1766 to 2074, inside neither, so the primary's work area decides.
    clear = clear || Inside(atCentre, m.WorkareaRect);
    if (m.Primary) primary = m.WorkareaRect;
  }
  if (!clear) {
    left = primary.Left + (primary.Width - centred->Width()) / 2;
    top = primary.Top + (primary.Height - centred->Height()) / 2;
  }
  EXPECT_TRUE(centred->Visible());
  // Read with no messages handled since Show, so the form must know its place as soon as Show
  // returns.
  EXPECT_EQ(centred->Left(), left);
  EXPECT_EQ(centred->Top(), top);
  EXPECT_TRUE(WaitUntil([&] { return centred->Left() == left && centred->Top() == top; }));
}

TEST_F(FormsContract, MonitorIsTheOneHoldingTheWindow) {
  const int count = Screen->MonitorCount();
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("monitor " + std::to_string(i));
    const TMonitorRect work = Screen->Monitors(i).WorkareaRect;
    // Half the work area, at most 400 x 300, fits on a small monitor too. Centred there, the form
    // touches no other monitor, so the answer is unambiguous.
    const int width = std::min(work.Width / 2, 400), height = std::min(work.Height / 2, 300);
    const int left = work.Left + (work.Width - width) / 2,
              top = work.Top + (work.Height - height) / 2;
    form->SetBounds(left, top, width, height);
    // The form has to have arrived before it is asked for its monitor; otherwise the one it came
    // from could be reported.
    ASSERT_TRUE(WaitUntil([&] { return form->Left() == left && form->Top() == top; }));
    const TMonitor monitor = form->Monitor();
    EXPECT_EQ(monitor.MonitorNum, i);
    EXPECT_EQ(monitor.WorkareaRect, work);
  }
}

TEST_F(FormsContract, CloseOfTheMainFormEndsTheLoopButKeepsTheFormUntilLater) {
  TForm* second = nullptr;
  Application->CreateForm(second);
  // Closing a form that is not the main one must leave the program running.
  second->Close();
  EXPECT_FALSE(Application->Terminated());

  bool closedInHandler = false;
  // The key handler belongs to the form it closes. Freeing the form inside Close would destroy the
  // running handler and leave the dispatching code with a dead object.
  form->OnKeyDown = [&](TObject*, std::uint16_t&, TShiftState) {
    form->Close();
    // Still alive and usable inside the handler that closed it.
    form->SetCaption(u"closing");
    closedInHandler = form->Caption() == u"closing";
  };
  // The handler has run by the time this returns, so its result is checked without a wait.
  FormBackend::DispatchKeyDown(*form, VK_ESCAPE, 0);
  EXPECT_TRUE(closedInHandler);
  EXPECT_TRUE(Application->Terminated());
  // Close only asks the loop to end. The form stays registered until DestroyForms, which TearDown
  // calls.
  EXPECT_EQ(Application->MainForm(), form);
}

// Once, when the window system has shown the form: what a program does first on the screen.
TEST(FormsLifecycle, OnShowFiresOnceAfterTheFirstShow) {
  TForm* form = nullptr;
  Application->CreateForm(form);
  int shown = 0;
  form->OnShow = [&](TObject* sender) {
    EXPECT_EQ(sender, form);
    EXPECT_TRUE(form->Visible());
    ++shown;
  };
  // Gives an event fired too early, by creation alone, the chance to show up.
  Settle();
  EXPECT_EQ(shown, 0) << "before Show";
  form->Show();
  EXPECT_TRUE(WaitUntil([&] { return shown > 0; })) << "no OnShow";
  // A repeated Show of a visible form must stay silent, and handling messages afterwards would
  // reveal a late second event.
  form->Show();
  Settle();
  EXPECT_EQ(shown, 1);
  // This test has no fixture to clean up after it. The handler also refers to locals of this
  // function, so the form must go before they do.
  Application->DestroyForms();
}

TEST_F(FormsContract, ADroppedFileReachesOnDropFile) {
  std::vector<String> dropped;
  form->OnDropFile = [&](TObject* sender, const String& fileName) {
    EXPECT_EQ(sender, form);
    dropped.push_back(fileName);
  };
  // The blank and the letters beyond ASCII must reach the handler unchanged, and PathDelim gives
  // the name the platform's own separator.
  const String name = u"C:" + String(1, PathDelim) + u"Видео clip.bik";
  FormBackend::NativeDropFile(*form, name);
  EXPECT_EQ(dropped, std::vector<String>{name});
}

// Does nothing; the tests using it look only at whether a timer is registered. Their interval of
// 60000 ms is a minute, so it is not expected to fire meanwhile.
void CALLBACK NoTimer(HWND, UINT, UINT_PTR, DWORD) {}

TEST_F(FormsContract, TimersAreKeptByWindowAndId) {
  const TIMERPROC none = NoTimer;
  EXPECT_EQ(SetTimer(form->Handle(), 7, 60000, none), 7u);
  // The same id again replaces it.
  EXPECT_EQ(SetTimer(form->Handle(), 7, 60000, none), 7u);
  // One KillTimer must undo both SetTimer calls. If the second call had added a timer instead of
  // replacing the first, the next KillTimer would still find one and return TRUE.
  EXPECT_EQ(KillTimer(form->Handle(), 7), TRUE);
  EXPECT_EQ(KillTimer(form->Handle(), 7), FALSE);
  EXPECT_EQ(KillTimer(form->Handle(), 8), FALSE);
}

// The state set last is the one the next call reports.
TEST(WinApiContract, SetThreadExecutionStateReportsTheStateBefore) {
  // The result is ignored because an earlier test may have left any state; this call only sets a
  // known one.
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  // ES_CONTINUOUS alone drops the display request, so the test also ends with no demand left on
  // the system.
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);
}

TEST(FormsLifecycle, DestroyFormsRunsEachOnDestroyOnceThenFreesThem) {
  TForm* first = nullptr;
  TForm* second = nullptr;
  Application->CreateForm(first);
  Application->CreateForm(second);
  std::vector<std::string> destroyed;
  first->OnDestroy = [&](TObject* sender) {
    EXPECT_EQ(sender, first);
    destroyed.push_back("first");
  };
  second->OnDestroy = [&](TObject*) { destroyed.push_back("second"); };
  // The first form is told of its end ahead of time. DestroyForms must not tell it again, so the
  // expected list holds "first" once, followed by "second" in order of creation.
  FormBackend::BeforeDestruction(*first);
  Application->DestroyForms();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Application->MainForm(), nullptr);
  // Destroying the forms is not a request to quit.
  EXPECT_FALSE(Application->Terminated());
}

TEST(ScreenContract, CursorReadsBackAndTheDesktopHasASize) {
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  // Screen is shared by all tests in the process, so the default cursor is put back.
  Screen->SetCursor(crDefault);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_GT(Screen->DesktopWidth(), 0);
  EXPECT_GT(Screen->DesktopHeight(), 0);
}

TEST(ScreenContract, MonitorsLieOnTheDesktopWithOnePrimaryWhoseWorkAreaIsTheScreens) {
  const int count = Screen->MonitorCount();
  ASSERT_GE(count, 1);
  // The rectangle that must hold every monitor; its left or top can be negative when a monitor
  // lies left of or above the primary.
  const TMonitorRect desktop{Screen->DesktopLeft(), Screen->DesktopTop(), Screen->DesktopWidth(),
                             Screen->DesktopHeight()};
  int primaries = 0;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("monitor " + std::to_string(i));
    const TMonitor m = Screen->Monitors(i);
    EXPECT_EQ(m.MonitorNum, i);
    EXPECT_GT(m.BoundsRect.Width, 0);
    EXPECT_GT(m.BoundsRect.Height, 0);
    EXPECT_TRUE(Inside(m.BoundsRect, desktop));
    EXPECT_GT(m.WorkareaRect.Width, 0);
    EXPECT_GT(m.WorkareaRect.Height, 0);
    EXPECT_TRUE(Inside(m.WorkareaRect, m.BoundsRect));
    // Only the primary's work area is compared with the one Screen reports; the others have passed
    // their checks by now.
    if (!m.Primary) continue;
    ++primaries;
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(m.WorkareaRect, (TMonitorRect{Screen->WorkAreaLeft(), Screen->WorkAreaTop(),
                                            Screen->WorkAreaWidth(), Screen->WorkAreaHeight()}));
  }
  EXPECT_EQ(primaries, 1);
  // Indexes run from 0 to count - 1, so count and -1 are the nearest wrong ones on either side.
  EXPECT_THROW(Screen->Monitors(count), Exception);
  EXPECT_THROW(Screen->Monitors(-1), Exception);
}

TEST(ApplicationContract, TitleReadsBackAndExeNameIsTheRunningFile) {
  Application->SetTitle(u"Vidorra");
  EXPECT_TRUE(Application->Title() == u"Vidorra");
  const String exe = Application->ExeName();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(FileExists(exe));
  const String dir = ExtractFilePath(exe);
  ASSERT_FALSE(dir.empty());
  // The directory keeps its trailing separator, so a file name can be appended directly.
  EXPECT_EQ(dir.back(), PathDelim);
  // Part of this test program's own file name, which shows that ExeName gives the running file and
  // not just some file that exists.
  EXPECT_NE(exe.find(u"contract_"), String::npos);
}

}  // namespace
