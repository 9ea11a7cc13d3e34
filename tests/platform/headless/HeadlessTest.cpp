// SPDX-License-Identifier: GPL-2.0-or-later
// The in-memory window system the logic tests stand on: its geometry, its clamp, its records and
// the user actions it simulates. A fault here would let program tests pass for the wrong reason.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Forms.h"
#include "Menus.h"
#include "WinApi.h"
#include "headless/HeadlessHooks.h"

namespace {

// Drives the in-memory window system through the form classes and the window functions, then
// checks both what the form reports and what the headless side recorded, so a disagreement between
// the two shows up. The desktop, frame, clamp, scripted answers and call records are shared by the
// whole process, and the fixture wipes them around each test. A test usually sets up the backend,
// makes a form, sizes it and only then attaches a listener. Sizes rest on the default frame: 8 at
// the left, right and bottom, 31 of caption and 20 of menu bar.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  // Forms belong to Application and outlive the test body, so they are destroyed here. Reset comes
  // second so that whatever their destruction records or changes is wiped as well.
  void TearDown() override {
    Application->DestroyForms();
    headless::Reset();
  }

  // CreateForm fills the pointer through a reference and Application keeps ownership, so callers
  // must not delete the result. The first form made in a test becomes the main form, which the
  // dialog and close button tests depend on.
  TForm* NewForm() {
    TForm* form = nullptr;
    Application->CreateForm(form);
    return form;
  }

  // Keeps one entry per OnResize call, so a test can check the number of notifications as well as
  // the sizes. Tests attach it after their initial sizing, which keeps the setup out of the list.
  struct Resizes {
    std::vector<std::pair<int, int>> seen;  // the client size each OnResize saw
    // The handler holds this object and the form by reference, so no resize may arrive after
    // either is gone. It replaces whatever OnResize held before.
    void Attach(TForm& form) {
      form.OnResize = [this, &form](TObject*) {
        seen.emplace_back(form.ClientWidth(), form.ClientHeight());
      };
    }
  };
};

using Seen = std::vector<std::pair<int, int>>;

struct GeometryCase {
  const char* name;
  TBorderStyle border;
  bool menu;
  int frameWidth, frameHeight;  // outer minus client
};

// For the sizeable form a client of 400 x 300 gives 416 x 339 outside, or 416 x 359 with a menu. A
// borderless form has no caption or edges but still makes room for the menu bar, giving 400 x 320.
TEST_F(Headless, FrameFollowsBorderAndMenu) {
  const std::vector<GeometryCase> cases = {
      {"sizeable", bsSizeable, false, 8 + 8, 31 + 8},
      {"sizeable with menu", bsSizeable, true, 8 + 8, 31 + 8 + 20},
      {"borderless", bsNone, false, 0, 0},
      {"borderless with menu", bsNone, true, 0, 20},
  };
  TMainMenu menu;
  TForm* form = NewForm();
  // One form goes through all the cases, so border and menu also change on a window that already
  // has a size.
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    form->SetBorderStyle(c.border);
    form->SetMenu(c.menu ? &menu : nullptr);
    // The client size is set after border and menu because changing the frame can alter the client
    // area: taking a menu away, for instance, enlarges it. Set earlier, 400 x 300 might no longer
    // hold when it is checked.
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    EXPECT_EQ(form->Width(), 400 + c.frameWidth);
    EXPECT_EQ(form->Height(), 300 + c.frameHeight);
    // The backend's own record must agree with the form; checking the form alone would miss a size
    // that never reached the window.
    const auto window = headless::Window(form->Handle());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Width, form->Width());
    EXPECT_EQ(window->Height, form->Height());
    EXPECT_EQ(window->ClientWidth, 400);
    EXPECT_EQ(window->ClientHeight, 300);
    EXPECT_EQ(window->BorderStyle, c.border);
    EXPECT_EQ(window->Menu, c.menu ? &menu : nullptr);
  }
}

// Five different values make a mixed-up edge visible: the width is 100 + 2 + 3 = 105, and the
// height is 100 + 25 + 18 + 4 = 147.
TEST_F(Headless, FrameIsConfigurable) {
  headless::SetFrame({.Left = 2, .Right = 3, .Bottom = 4, .Caption = 25, .MenuBar = 18});
  TMainMenu menu;
  TForm* form = NewForm();
  form->SetMenu(&menu);
  form->SetClientWidth(100);
  form->SetClientHeight(100);
  EXPECT_EQ(form->Width(), 105);
  EXPECT_EQ(form->Height(), 147);
  // Dropping the menu keeps the outer height at 147 and hands the bar's 18 to the client, so it
  // grows from 100 to 118.
  form->SetMenu(nullptr);
  EXPECT_EQ(form->ClientHeight(), 118);
}

TEST_F(Headless, DesktopAndDensityAreConfigurable) {
  EXPECT_EQ(Screen->DesktopLeft(), 0);
  EXPECT_EQ(Screen->DesktopTop(), 0);
  EXPECT_EQ(Screen->DesktopWidth(), 1024);
  EXPECT_EQ(Screen->DesktopHeight(), 768);
  EXPECT_EQ(Screen->PixelsPerInch(), 96);

  // The origin is negative, as with a monitor to the left of or above the primary one, so code
  // that assumes a desktop starting at 0, 0 fails below.
  headless::SetDesktop(-1280, -24, 3200, 1224);
  headless::SetScreenPpi(144);
  EXPECT_EQ(Screen->DesktopLeft(), -1280);
  EXPECT_EQ(Screen->DesktopTop(), -24);
  EXPECT_EQ(Screen->DesktopWidth(), 3200);
  EXPECT_EQ(Screen->DesktopHeight(), 1224);
  EXPECT_EQ(Screen->PixelsPerInch(), 144);

  TForm* form = NewForm();
  // An odd width makes the halving inexact. The outer size is 417 x 339, so Left is -1280 + 2783 /
  // 2 = -1280 + 1391 = 111 and Top is -24 + 885 / 2 = -24 + 442 = 418.
  form->SetClientWidth(401);
  form->SetClientHeight(300);
  form->SetPosition(poDesktopCenter);
  form->Show();
  EXPECT_EQ(form->Width(), 417);
  EXPECT_EQ(form->Left(), -1280 + (3200 - 417) / 2);
  EXPECT_EQ(form->Top(), -24 + (1224 - 339) / 2);
  EXPECT_TRUE(headless::Window(form->Handle())->Visible);
}

TEST_F(Headless, WorkAreaIsTheDesktopUntilSetAndResetDropsIt) {
  headless::SetDesktop(-1280, 0, 2304, 1024);
  EXPECT_EQ(Screen->WorkAreaLeft(), -1280);
  EXPECT_EQ(Screen->WorkAreaTop(), 0);
  EXPECT_EQ(Screen->WorkAreaWidth(), 2304);
  EXPECT_EQ(Screen->WorkAreaHeight(), 1024);
  headless::SetWorkArea(0, 32, 1024, 700);
  EXPECT_EQ(Screen->WorkAreaLeft(), 0);
  EXPECT_EQ(Screen->WorkAreaTop(), 32);
  EXPECT_EQ(Screen->WorkAreaWidth(), 1024);
  EXPECT_EQ(Screen->WorkAreaHeight(), 700);
  // Setting a work area narrows only the work area; the desktop keeps its full width.
  EXPECT_EQ(Screen->DesktopWidth(), 2304);
  headless::Reset();
  // After Reset the work area follows the default desktop again, hence 768 and not the 700 set
  // above.
  EXPECT_EQ(Screen->WorkAreaTop(), 0);
  EXPECT_EQ(Screen->WorkAreaHeight(), 768);
}

TEST_F(Headless, MonitorsAreOneShowingTheDesktopUntilSetAndResetDropsThem) {
  headless::SetDesktop(-1280, 0, 2304, 1024);
  headless::SetWorkArea(-1280, 30, 2304, 994);
  // With no monitors set, a single primary one is made up from the desktop and work area in force.
  ASSERT_EQ(Screen->MonitorCount(), 1);
  TMonitor only = Screen->Monitors(0);
  EXPECT_TRUE(only.Primary);
  EXPECT_EQ(only.BoundsRect, (TMonitorRect{-1280, 0, 2304, 1024}));
  EXPECT_EQ(only.WorkareaRect, (TMonitorRect{-1280, 30, 2304, 994}));

  // The second left of the primary, its panel at the left; the primary's at the bottom.
  headless::SetMonitors({{0, false, {-1024, 100, 1024, 768}, {-984, 100, 984, 768}},
                         {0, true, {0, 0, 1280, 1024}, {0, 0, 1280, 984}}});
  ASSERT_EQ(Screen->MonitorCount(), 2);
  // Both entries were given number 0, yet the second reads back as 1: the number comes from the
  // position in the list.
  EXPECT_EQ(Screen->Monitors(1).MonitorNum, 1);
  EXPECT_TRUE(Screen->Monitors(1).Primary);
  EXPECT_EQ(Screen->Monitors(0).WorkareaRect, (TMonitorRect{-984, 100, 984, 768}));
  // The desktop is now the box around both monitors, replacing the one set earlier. It runs from
  // -1024 to 1280 across, which is 2304 wide, and from min(100, 0) = 0 to max(868, 1024) = 1024
  // down.
  EXPECT_EQ(Screen->DesktopLeft(), -1024);
  EXPECT_EQ(Screen->DesktopTop(), 0);
  EXPECT_EQ(Screen->DesktopWidth(), 2304);
  EXPECT_EQ(Screen->DesktopHeight(), 1024);
  // The work area is that of the primary monitor, although it is listed second.
  EXPECT_EQ(Screen->WorkAreaLeft(), 0);
  EXPECT_EQ(Screen->WorkAreaHeight(), 984);

  struct Case {
    const char* what;
    TMonitorRect window;
    int monitor;
  };
  // The monitor with the largest overlap wins. At Left -300 a width of 400 puts 300 on the second
  // and 100 on the primary; at -100 the shares swap; at -200 they tie and the earlier entry is
  // taken. Without overlap the answer is the primary, even for the window that ends at y = 100,
  // right where the second monitor begins.
  const Case cases[] = {
      {"wholly on the second", {-900, 200, 400, 300}, 0},
      {"across the seam, mostly on the second", {-300, 200, 400, 300}, 0},
      {"across the seam, mostly on the primary", {-100, 200, 400, 300}, 1},
      {"half on each: the one listed first", {-200, 200, 400, 300}, 0},
      {"above the second, where no monitor is", {-900, 0, 400, 100}, 1},
      {"off every monitor", {5000, 5000, 400, 300}, 1},
  };
  TForm* form = NewForm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->SetBounds(c.window.Left, c.window.Top, c.window.Width, c.window.Height);
    EXPECT_EQ(form->Monitor().MonitorNum, c.monitor);
  }

  headless::Reset();
  EXPECT_EQ(Screen->MonitorCount(), 1);
  EXPECT_EQ(Screen->Monitors(0).BoundsRect, (TMonitorRect{0, 0, 1024, 768}));
}

// Any int a caller passes: the outer size is held at the limit, the client keeps the frame's
// room, and no sum with the frame overflows (the sanitizer build runs this).
TEST_F(Headless, ExtremeSizesAreHeldAtTheLimit) {
  constexpr int Max = std::numeric_limits<int>::max();
  constexpr int Min = std::numeric_limits<int>::min();
  TForm* form = NewForm();
  // 16 x 39 of frame without a menu.
  struct Case {
    const char* what;
    // The setter under test; wide tells which axis it changes, and so which frame extent and which
    // getters apply.
    std::function<void(TForm&, int)> set;
    bool wide;
  };
  // The first two set the client size and the last two the outer size, yet both kinds must end at
  // the same outer limit. Asking for a client width of MaxFormExtent therefore leaves a client of
  // MaxFormExtent - 16.
  const Case setters[] = {
      {"ClientWidth", [](TForm& f, int v) { f.SetClientWidth(v); }, true},
      {"ClientHeight", [](TForm& f, int v) { f.SetClientHeight(v); }, false},
      {"Width", [](TForm& f, int v) { f.SetWidth(v); }, true},
      {"Height", [](TForm& f, int v) { f.SetHeight(v); }, false},
  };
  struct Size {
    int value, outer;  // what is asked, the outer size it gives (0: the frame alone)
  };
  for (const Case& c : setters) {
    const int frame = c.wide ? 16 : 39;
    for (const Size& size :
         {Size{Max, MaxFormExtent}, Size{Max - 1, MaxFormExtent},
          Size{MaxFormExtent + 1, MaxFormExtent}, Size{MaxFormExtent, MaxFormExtent}, Size{-1, 0},
          Size{Min, 0}, Size{Min + 1, 0}}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(size.value));
      // Goes back to an ordinary size first. Several neighbouring values end at the same held
      // size, so without this step a setter that ignored the second one would still pass.
      c.set(*form, 300);
      c.set(*form, size.value);
      const int outer = c.wide ? form->Width() : form->Height();
      const int client = c.wide ? form->ClientWidth() : form->ClientHeight();
      // Negative requests leave a client of 0, so the outer size is exactly the frame: 16 wide or
      // 39 high.
      EXPECT_EQ(outer, size.outer == 0 ? frame : size.outer);
      EXPECT_EQ(client, outer - frame);
      const auto window = headless::Window(form->Handle());
      ASSERT_TRUE(window);
      EXPECT_EQ(c.wide ? window->Width : window->Height, outer);
    }
  }
}

struct ScaleCase {
  int designPpi, screenPpi;
  int clientWidth, clientHeight;
  int scaledWidth, scaledHeight;
};

// Stands in for a form whose definition was laid out at some other density. CreateForm gives no
// way to pass arguments here, so the numbers travel through the static layout, which must be set
// before the form is created.
class DesignedForm : public TForm {
 public:
  static inline ScaleCase layout;
  DesignedForm() {
    SetClientWidth(layout.clientWidth);
    SetClientHeight(layout.clientHeight);
    // States the density the two sizes above were designed for. By the time CreateForm returns,
    // the form has been converted to the screen's density and reports that instead.
    SetPixelsPerInch(layout.designPpi);
  }
};

// The client area is what gets scaled, by screen over design density, and rounded to nearest. From
// 120 to 96, 528 becomes 422.4 and gives 422, while 342 becomes 273.6 and gives 274.
TEST_F(Headless, DefinitionsAreScaledToTheScreensDensity) {
  const std::vector<ScaleCase> cases = {
      // The program's window: 528 x 342 laid out at 120 ppi.
      {120, 96, 528, 342, 422, 274},
      {120, 120, 528, 342, 528, 342},
      {120, 144, 528, 342, 634, 410},
      {96, 120, 101, 99, 126, 124},
      // 201 / 2 and 99 / 2 end in halves, which go away from zero.
      {96, 48, 201, 99, 101, 50},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.designPpi << " -> " << c.screenPpi);
    // The density has to be in place before the form is created, since that is when the scaling
    // happens.
    headless::SetScreenPpi(c.screenPpi);
    DesignedForm::layout = c;
    DesignedForm* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(form->ClientWidth(), c.scaledWidth);
    EXPECT_EQ(form->ClientHeight(), c.scaledHeight);
    EXPECT_EQ(form->PixelsPerInch(), c.screenPpi);
    // Leaves no form of the previous case alive when the density changes for the next one.
    Application->DestroyForms();
  }
}

TEST_F(Headless, ClampedSizeIsReportedBackWithOneOnResize) {
  TForm* form = NewForm();
  // The outer size 416 x 279 less the frame of 16 x 39 leaves a client of 400 x 240.
  form->SetBounds(10, 20, 416, 279);
  ASSERT_EQ(form->ClientWidth(), 400);
  // The limits apply to the outer size. They are set once the form has its starting size, so only
  // the later requests meet them.
  headless::SetClamp(headless::SizeLimits({200, 150}, {800, 600}));
  Resizes resizes;
  resizes.Attach(*form);

  // A client of 2000 asks for 2016 outside, is cut to 800 and comes back as 784. The one OnResize
  // carries the granted size; the 2000 is never shown to the program.
  form->SetClientWidth(2000);
  EXPECT_EQ(form->Width(), 800);
  EXPECT_EQ(form->ClientWidth(), 784);
  EXPECT_EQ(form->ClientHeight(), 240);
  EXPECT_EQ(form->Left(), 10);
  EXPECT_EQ(headless::Window(form->Handle())->Width, 800);
  EXPECT_EQ(resizes.seen, (Seen{{784, 240}}));

  resizes.seen.clear();
  // The lower limit works the same way: 50 is raised to 150, and 150 - 39 leaves 111. The width
  // stays at the 784 granted before.
  form->SetHeight(50);
  EXPECT_EQ(form->Height(), 150);
  EXPECT_EQ(form->ClientHeight(), 111);
  EXPECT_EQ(resizes.seen, (Seen{{784, 111}}));

  // Within the limits everything is granted as asked.
  resizes.seen.clear();
  form->SetClientWidth(500);
  EXPECT_EQ(form->ClientWidth(), 500);
  EXPECT_EQ(resizes.seen, (Seen{{500, 111}}));
}

TEST_F(Headless, RefusedSizeLeavesTheFormAsItWas) {
  TForm* form = NewForm();
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  // Installed after the form has its size, because from here on the backend turns down the
  // program's size requests.
  headless::SetClamp(headless::RefuseResize());
  Resizes resizes;
  resizes.Attach(*form);

  form->SetClientWidth(640);
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(form->Width(), 416);
  // The form never shows the program a size the window system did not grant.
  EXPECT_LE(resizes.seen.size(), 1u);
  for (const auto& size : resizes.seen) EXPECT_EQ(size, std::make_pair(400, 300));
}

TEST_F(Headless, UserResizesAreGrantedAndReported) {
  TForm* form = NewForm();
  form->SetBounds(30, 40, 416, 339);
  // The clamp binds only what the program asks for. Sizes from the simulated user pass it, which
  // is why the resizes below succeed although every request is refused.
  headless::SetClamp(headless::RefuseResize());
  Resizes resizes;
  resizes.Attach(*form);

  // UserResize takes the outer size, so 516 x 439 gives a client of 500 x 400. UserResizeClient
  // below takes the client size and adds the frame: 640 + 16 = 656 and 480 + 39 = 519.
  headless::UserResize(*form, 516, 439);
  EXPECT_EQ(form->Width(), 516);
  EXPECT_EQ(form->ClientWidth(), 500);
  EXPECT_EQ(form->ClientHeight(), 400);
  EXPECT_EQ(form->Left(), 30);
  EXPECT_EQ(form->Top(), 40);

  headless::UserResizeClient(*form, 640, 480);
  EXPECT_EQ(form->ClientWidth(), 640);
  EXPECT_EQ(form->Width(), 656);
  EXPECT_EQ(form->Height(), 519);

  // The same size again is no change.
  headless::UserResizeClient(*form, 640, 480);
  EXPECT_EQ(resizes.seen, (Seen{{500, 400}, {640, 480}}));
}

TEST_F(Headless, SetWindowPosChangesStackingAndRecordsEveryCall) {
  TForm* form = NewForm();
  form->SetBounds(30, 40, 416, 339);
  const HWND h = form->Handle();
  EXPECT_FALSE(headless::IsTopmost(h));
  Resizes resizes;
  resizes.Attach(*form);

  // SWP_NOSIZE and SWP_NOMOVE make the four zeros meaningless; only the stacking changes, so the
  // bounds stay and no OnResize comes.
  EXPECT_EQ(SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE),
            TRUE);
  EXPECT_TRUE(headless::IsTopmost(h));
  EXPECT_EQ(form->Left(), 30);
  EXPECT_EQ(form->Width(), 416);
  EXPECT_TRUE(resizes.seen.empty());

  // Moving and sizing are the window system's doing, reported to the form.
  EXPECT_EQ(SetWindowPos(h, nullptr, 5, 6, 316, 239, 0), TRUE);
  // With a null second argument the window stays topmost; only HWND_NOTOPMOST below takes that
  // away. The outer 316 x 239 gives a client of 300 x 200.
  EXPECT_TRUE(headless::IsTopmost(h));
  EXPECT_EQ(form->Left(), 5);
  EXPECT_EQ(form->Top(), 6);
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(resizes.seen, (Seen{{300, 200}}));

  EXPECT_EQ(SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, 19), TRUE);
  EXPECT_FALSE(headless::IsTopmost(h));

  // A handle that belongs to no form: the call fails and changes no stacking.
  const HWND stranger = reinterpret_cast<HWND>(std::intptr_t{0x7});
  EXPECT_EQ(SetWindowPos(stranger, HWND_TOPMOST, 0, 0, 0, 0, 19), FALSE);
  EXPECT_FALSE(headless::IsTopmost(stranger));

  const auto& calls = headless::WindowPosCalls();
  // Four records for four calls: the failed one counts too, so a test can see what was attempted
  // and not just what worked.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Window, h);
  EXPECT_EQ(calls[0].InsertAfter, HWND_TOPMOST);
  EXPECT_EQ(calls[0].Flags, 19u);
  EXPECT_EQ(calls[1].InsertAfter, nullptr);
  EXPECT_EQ(calls[1].X, 5);
  EXPECT_EQ(calls[1].Y, 6);
  EXPECT_EQ(calls[1].Cx, 316);
  EXPECT_EQ(calls[1].Cy, 239);
  EXPECT_EQ(calls[1].Flags, 0u);
  EXPECT_EQ(calls[2].InsertAfter, HWND_NOTOPMOST);
  EXPECT_EQ(calls[3].Window, stranger);
}

TEST_F(Headless, WindowMirrorsTheFormAndHandlesAreNeverReused) {
  TForm* form = NewForm();
  TMainMenu menu;
  form->SetCaption(u"Vidorra - a.bik");
  form->SetColor(clBlack);
  form->SetBorderStyle(bsNone);
  form->SetMenu(&menu);
  const HWND h = form->Handle();
  // Everything set on the form must have reached the window, even though the form has not been
  // shown.
  auto window = headless::Window(h);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->Caption == u"Vidorra - a.bik");
  EXPECT_EQ(window->Color, clBlack);
  EXPECT_EQ(window->BorderStyle, bsNone);
  EXPECT_EQ(window->Menu, &menu);
  EXPECT_FALSE(window->Visible);

  std::vector<HWND> seen{h};
  Application->DestroyForms();
  // A destroyed form's handle no longer finds a window.
  EXPECT_FALSE(headless::Window(h));
  for (int i = 0; i < 3; ++i) {
    TForm* next = NewForm();
    // Compares with every earlier handle, including that of the destroyed form, so a stale handle
    // cannot come to mean a newer window.
    for (HWND old : seen) EXPECT_NE(next->Handle(), old);
    seen.push_back(next->Handle());
  }
}

TEST_F(Headless, CursorAndProcessMessagesAreOneSequence) {
  Screen->SetCursor(crHourGlass);
  Application->ProcessMessages();
  Application->ProcessMessages();
  Screen->SetCursor(crDefault);
  MessageDlg(u"It failed", mtError, mbOK, 0);
  // Different kinds of action share one list, which lets a test check their order relative to each
  // other. Cursors appear by number and messages by title.
  EXPECT_EQ(headless::Events(), (std::vector<std::string>{"cursor:-11", "process", "process",
                                                          "cursor:0", "message:Error"}));
  headless::Reset();
  EXPECT_TRUE(headless::Events().empty());
}

struct DlgCase {
  TMsgDlgType type;
  String title;
  headless::MessageIcon icon;
};

TEST_F(Headless, MessageDlgIsTitledAndIconedByItsTypeAndAnsweredOk) {
  // Only the mtCustom case shows this title; the other types bring their own.
  Application->SetTitle(u"Vidorra");
  TForm* form = NewForm();
  const std::vector<DlgCase> cases = {
      {mtError, u"Error", headless::MessageIcon::Error},
      {mtWarning, u"Warning", headless::MessageIcon::Warning},
      {mtInformation, u"Information", headless::MessageIcon::Information},
      {mtConfirmation, u"Confirm", headless::MessageIcon::Question},
      {mtCustom, u"Vidorra", headless::MessageIcon::None},
  };
  for (const DlgCase& c : cases) {
    EXPECT_EQ(MessageDlg(u"Line one\r\nLine two", c.type, mbOK, 0), mrOk);
    const headless::Message& m = headless::Messages().back();
    EXPECT_EQ(m.Kind, headless::MessageKind::MessageDlg);
    // MessageDlg is given no owner, so the backend uses the main form.
    EXPECT_EQ(m.Owner, form->Handle());
    EXPECT_TRUE(m.Title == c.title);
    EXPECT_TRUE(m.Text == u"Line one\r\nLine two");
    EXPECT_EQ(m.Icon, c.icon);
    EXPECT_EQ(m.Flags, mbOK);
  }
  EXPECT_EQ(headless::Messages().size(), cases.size());
}

TEST_F(Headless, MessageBoxIsRecordedWithItsIconAndAnsweredOk) {
  TForm* form = NewForm();
  const std::vector<std::pair<UINT, headless::MessageIcon>> cases = {
      {MB_OK, headless::MessageIcon::None},
      {MB_OK | MB_ICONERROR, headless::MessageIcon::Error},
      {MB_OK | MB_ICONINFORMATION, headless::MessageIcon::Information},
      {0x20, headless::MessageIcon::Question},
      {0x30, headless::MessageIcon::Warning},
  };
  for (const auto& [type, icon] : cases) {
    // The String temporaries end with this statement, so the record read below has to hold its own
    // copy of both texts.
    EXPECT_EQ(MessageBoxW(form->Handle(), PWideChar(String(u"Vidorra\r\nA player")),
                          PWideChar(String(u"About")), type),
              IDOK);
    const headless::Message& m = headless::Messages().back();
    EXPECT_EQ(m.Kind, headless::MessageKind::MessageBoxW);
    EXPECT_EQ(m.Owner, form->Handle());
    EXPECT_TRUE(m.Title == u"About");
    EXPECT_TRUE(m.Text == u"Vidorra\r\nA player");
    EXPECT_EQ(m.Icon, icon);
    EXPECT_EQ(m.Flags, type);
  }
  // Null owner, text and title are accepted: the title is recorded as empty and the event is left
  // with nothing after its colon.
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
  EXPECT_EQ(headless::Messages().back().Owner, nullptr);
  EXPECT_TRUE(headless::Messages().back().Title.empty());
  EXPECT_EQ(headless::Events().back(), "message:");
  // Boxes this backend cannot answer as a user would are refused, as the GTK backend refuses
  // them: other buttons, an icon the layer does not know.
  const std::size_t shown = headless::Messages().size();
  for (const UINT type : {0x4u /* MB_YESNO */, 0x1u /* MB_OKCANCEL */, 0x50u}) {
    EXPECT_EQ(MessageBoxW(form->Handle(), PWideChar(String(u"Sure?")), nullptr, type), 0) << type;
  }
  // A refused box returns 0 and leaves no record, so the count has not moved.
  EXPECT_EQ(headless::Messages().size(), shown);
}

TEST_F(Headless, ShellExecuteIsRecordedAndSucceeds) {
  TForm* form = NewForm();
  const String address = u"https://vidorra.example/";
  const HINSTANCE result = ShellExecuteW(form->Handle(), PWideChar(String(u"open")),
                                         PWideChar(address), nullptr, nullptr, SW_SHOWNORMAL);
  // By the ShellExecute convention a result above 32 means success; the value is a status, not a
  // real handle.
  EXPECT_GT(reinterpret_cast<std::intptr_t>(result), 32);
  ShellExecuteW(nullptr, nullptr, PWideChar(String(u"a b")), PWideChar(String(u"-x")),
                PWideChar(String(u"/videos")), SW_HIDE);
  const auto& calls = headless::ShellCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Owner, form->Handle());
  EXPECT_TRUE(calls[0].Verb == u"open");
  EXPECT_TRUE(calls[0].File == address);
  EXPECT_TRUE(calls[0].Parameters.empty());
  EXPECT_TRUE(calls[0].Directory.empty());
  EXPECT_EQ(calls[0].Show, SW_SHOWNORMAL);
  // Null strings are recorded as empty ones.
  EXPECT_TRUE(calls[1].Verb.empty());
  EXPECT_TRUE(calls[1].Parameters == u"-x");
  EXPECT_TRUE(calls[1].Directory == u"/videos");
  EXPECT_EQ(calls[1].Show, SW_HIDE);
}

TEST_F(Headless, SetActiveWindowReturnsThePreviousOne) {
  TForm* first = NewForm();
  TForm* second = NewForm();
  // Creating forms activates none of them, so the first call has no previous window to return.
  EXPECT_EQ(SetActiveWindow(first->Handle()), nullptr);
  EXPECT_EQ(SetActiveWindow(second->Handle()), first->Handle());
  // Activating the window that is already active returns that same window and is still recorded,
  // which makes three calls in the list.
  EXPECT_EQ(SetActiveWindow(second->Handle()), second->Handle());
  EXPECT_EQ(headless::ActivateCalls(),
            (std::vector<HWND>{first->Handle(), second->Handle(), second->Handle()}));
}

TEST_F(Headless, OpenDialogAnswersAsScriptedAndRecordsWhatItShowed) {
  TForm* form = NewForm();
  // Answers queue up and are used in order, one for each Execute. The quotes, backslash and spaces
  // check that a path comes through unchanged.
  headless::ScriptOpenDialog(u"/videos/my \"quoted\" \\ file.bik");
  headless::ScriptOpenDialog(headless::Cancel);
  EXPECT_EQ(headless::PendingOpenDialogAnswers(), 2u);

  TOpenDialog dialog(form);
  dialog.SetDefaultExt(u"bik");
  dialog.SetFilter(u"Bink video files (*.bik)|*.bik");
  EXPECT_TRUE(dialog.Execute());
  EXPECT_TRUE(dialog.FileName() == u"/videos/my \"quoted\" \\ file.bik");

  dialog.SetFilter(u"All|*.*");
  // The second answer is Cancel: Execute returns false and FileName keeps the earlier choice.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(dialog.FileName() == u"/videos/my \"quoted\" \\ file.bik");
  EXPECT_EQ(headless::PendingOpenDialogAnswers(), 0u);

  const auto& shown = headless::OpenDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Owner, form);
  EXPECT_TRUE(shown[0].DefaultExt == u"bik");
  EXPECT_TRUE(shown[0].Filter == u"Bink video files (*.bik)|*.bik");
  EXPECT_TRUE(shown[0].FileName.empty());
  EXPECT_TRUE(shown[1].Filter == u"All|*.*");
  // The dialog opened with the name chosen the first time, while the first record above has it
  // empty.
  EXPECT_TRUE(shown[1].FileName == u"/videos/my \"quoted\" \\ file.bik");
  EXPECT_EQ(headless::Events(), (std::vector<std::string>{"dialog:Open", "dialog:Open"}));
}

TEST_F(Headless, OpenDialogWithoutAScriptedAnswerStopsTheTest) {
  TOpenDialog dialog;
  // With no answer queued, Execute must throw instead of making up a result. The failure line is
  // reached only if it returns, and the text is checked so that some other exception does not
  // pass.
  try {
    dialog.Execute();
    ADD_FAILURE() << "the Open dialog answered without a scripted answer";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Open dialog was shown with no scripted answer"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(Headless, KeysAndTheCloseButtonReachTheForm) {
  TForm* form = NewForm();
  TForm* second = NewForm();
  std::vector<std::pair<std::uint16_t, TShiftState>> keys;
  form->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState shift) {
    keys.emplace_back(key, shift);
  };
  headless::PressKey(*form, VK_ESCAPE);
  headless::PressKey(*form, 'O', ssCtrl);
  // A key pressed without modifiers arrives with a shift state of 0; 27 is Escape and 79 is the
  // letter O.
  EXPECT_EQ(keys, (std::vector<std::pair<std::uint16_t, TShiftState>>{{27, 0}, {79, ssCtrl}}));

  // Closing a secondary form must not end the program. It goes first because once the main form
  // has closed, Terminated would be true either way.
  headless::PressCloseButton(*second);
  EXPECT_FALSE(Application->Terminated());
  headless::PressCloseButton(*form);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(Headless, RunReturnsAtOnceAndResetRestoresTheDefaults) {
  // Moves the settings away from their defaults and leaves a dialog answer unused, so the checks
  // after Reset have something to catch.
  headless::SetFrame({.Left = 1, .Right = 1, .Bottom = 1, .Caption = 1, .MenuBar = 1});
  headless::SetDesktop(5, 5, 50, 50);
  headless::SetScreenPpi(200);
  headless::SetClamp(headless::RefuseResize());
  headless::ScriptOpenDialog(u"x");
  headless::Reset();
  EXPECT_EQ(Screen->DesktopWidth(), 1024);
  EXPECT_EQ(Screen->PixelsPerInch(), 96);
  EXPECT_EQ(headless::PendingOpenDialogAnswers(), 0u);

  TForm* form = NewForm();
  // Shows two defaults at once: the request is granted, so the refusing clamp is gone, and 516 -
  // 500 is the default frame of 16.
  form->SetClientWidth(500);
  EXPECT_EQ(form->ClientWidth(), 500);
  EXPECT_EQ(form->Width(), 516);
  bool destroyed = false;
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  // There is no event loop to wait in, so Run comes straight back. It destroys the forms on its
  // way out, firing OnDestroy, and the form pointer must not be used after this.
  Application->Run();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

}  // namespace
