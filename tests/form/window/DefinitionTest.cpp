// SPDX-License-Identifier: GPL-2.0-or-later
// The window definition, its menu and the commands that do not touch playback.
#include <vector>

#include "FormFixture.h"
#include "Homepage.h"

namespace window_test {
namespace {

using DefinitionTest = WindowTest;

TEST_F(DefinitionTest, WindowPropertiesAreTheDefinitionsScaledToTheScreen) {
  // 528 x 342 laid out at 120 pixels per inch, on the default 96 ppi screen.
  EXPECT_EQ(form->ClientWidth(), 422);
  EXPECT_EQ(form->ClientHeight(), 274);
  EXPECT_EQ(Utf8(form->Caption()), "Vidorra");
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->Position(), poDesktopCenter);
  EXPECT_EQ(form->BorderStyle(), bsSizeable);
  EXPECT_EQ(form->Menu(), form->MainMenu);
  EXPECT_TRUE(form->Visible());
  // What the window system shows agrees.
  const headless::WindowState native = NativeState();
  EXPECT_EQ(Utf8(native.Caption), "Vidorra");
  EXPECT_EQ(native.ClientWidth, 422);
  EXPECT_EQ(native.ClientHeight, 274);
  EXPECT_EQ(native.Menu, form->MainMenu);
  EXPECT_EQ(native.Color, clBtnFace);
}

TEST_F(DefinitionTest, ShownCentredOnTheDesktop) {
  // Default desktop: 0, 0, 1024 x 768.
  EXPECT_EQ(form->Left(), (1024 - form->Width()) / 2);
  EXPECT_EQ(form->Top(), (768 - form->Height()) / 2);
  const headless::WindowState native = NativeState();
  EXPECT_EQ(native.Left, form->Left());
  EXPECT_EQ(native.Top, form->Top());
}

TEST_F(DefinitionTest, EveryEventIsWired) {
  EXPECT_TRUE(form->OnCreate);
  EXPECT_TRUE(form->OnDestroy);
  EXPECT_TRUE(form->OnKeyDown);
  EXPECT_TRUE(form->OnResize);
}

// The client size at other densities: the layer scales from 120 ppi, halves away from zero.
struct DensityCase {
  int ppi;
  int clientWidth, clientHeight;
};

class DensityTest : public WindowTest, public ::testing::WithParamInterface<DensityCase> {
  void ConfigureWindowSystem() override { headless::SetScreenPpi(GetParam().ppi); }
};

TEST_P(DensityTest, ClientSizeFollowsTheScreensDensity) {
  EXPECT_EQ(form->ClientWidth(), GetParam().clientWidth);
  EXPECT_EQ(form->ClientHeight(), GetParam().clientHeight);
}

INSTANTIATE_TEST_SUITE_P(Densities, DensityTest,
                         ::testing::Values(DensityCase{96, 422, 274},   // 422.4 x 273.6
                                           DensityCase{120, 528, 342},  // as laid out
                                           DensityCase{144, 634, 410},  // 633.6 x 410.4
                                           DensityCase{192, 845, 547}   // 844.8 x 547.2
                                           ));

// One row per menu item, in the menu's order.
struct MenuRow {
  TMenuItem* TPlayForm::*item;
  TMenuItem* TPlayForm::*parent;  // nullptr: on the menu bar
  const char* caption;
  TShortCut shortCut;
  const char* shortCutText;
  bool clickable;
};

const std::vector<MenuRow> MenuTable = {
    {&TPlayForm::FileMenuItem, nullptr, "File", 0, "", false},
    {&TPlayForm::OpenMenuItem, &TPlayForm::FileMenuItem, "Open...", 16463, "Ctrl+O", true},
    {&TPlayForm::N1, &TPlayForm::FileMenuItem, "-", 0, "", false},
    {&TPlayForm::CloseMenuItem, &TPlayForm::FileMenuItem, "Close", 0, "", true},
    {&TPlayForm::N2, &TPlayForm::FileMenuItem, "-", 0, "", false},
    {&TPlayForm::FullscreenMenuItem, &TPlayForm::FileMenuItem, "Fullscreen", 122, "F11", true},
    {&TPlayForm::N3, &TPlayForm::FileMenuItem, "-", 0, "", false},
    {&TPlayForm::ExitMenuItem, &TPlayForm::FileMenuItem, "Exit", 32883, "Alt+F4", true},
    {&TPlayForm::HelpMenuItem, nullptr, "Help", 0, "", false},
    {&TPlayForm::HomepageMenuItem, &TPlayForm::HelpMenuItem, "Homepage", 0, "", true},
    {&TPlayForm::AboutMenuItem, &TPlayForm::HelpMenuItem, "About", 0, "", true},
};

TEST_F(DefinitionTest, MenuHasTheItemsOfTheTableInOrder) {
  // Walk the tree as the window system shows it and compare it with the table row by row.
  std::vector<TMenuItem*> shown;
  TMenuItem* bar = form->MainMenu->Items();
  for (int i = 0; i < bar->Count(); ++i) {
    shown.push_back(bar->Items(i));
    for (int j = 0; j < bar->Items(i)->Count(); ++j) shown.push_back(bar->Items(i)->Items(j));
  }
  ASSERT_EQ(shown.size(), MenuTable.size());
  for (std::size_t row = 0; row < MenuTable.size(); ++row) {
    const MenuRow& expected = MenuTable[row];
    SCOPED_TRACE(expected.caption);
    TMenuItem* item = form->*expected.item;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(shown[row], item);
    EXPECT_EQ(item->Parent(), expected.parent ? form->*expected.parent : bar);
    EXPECT_EQ(Utf8(item->Caption()), expected.caption);
    EXPECT_EQ(item->IsLine(), std::string(expected.caption) == "-");
    EXPECT_EQ(item->ShortCut(), expected.shortCut);
    EXPECT_EQ(Utf8(ShortCutToText(item->ShortCut())), expected.shortCutText);
    EXPECT_EQ(static_cast<bool>(item->OnClick), expected.clickable);
    EXPECT_TRUE(item->Enabled());
    EXPECT_FALSE(item->Checked());
    // Top-level items hold the sub-items; sub-items hold none.
    EXPECT_EQ(item->Count() > 0, expected.parent == nullptr);
  }
}

TEST_F(DefinitionTest, HomepageIsTheBuildSetting) {
  // The test is built with the same setting the program is.
  EXPECT_EQ(Utf8(HomepageAddress), VIDORRA_TEST_HOMEPAGE);
}

TEST_F(DefinitionTest, AboutShowsNameDescriptionAndHomepage) {
  form->AboutMenuItem->Click();
  ASSERT_EQ(headless::Messages().size(), 1u);
  const headless::Message& shown = headless::Messages().front();
  EXPECT_EQ(shown.Kind, headless::MessageKind::MessageBoxW);
  EXPECT_EQ(shown.Owner, form->Handle());
  EXPECT_EQ(Utf8(shown.Title), "About");
  EXPECT_EQ(Utf8(shown.Text),
            std::string("Vidorra\r\nA free player for Bink game video files\r\n") +
                VIDORRA_TEST_HOMEPAGE);
  EXPECT_EQ(shown.Icon, headless::MessageIcon::Information);
  EXPECT_EQ(shown.Flags, MB_ICONINFORMATION | MB_OK);
  EXPECT_TRUE(headless::ShellCalls().empty());
}

TEST_F(DefinitionTest, HomepageAsksTheShellToOpenTheAddress) {
  form->HomepageMenuItem->Click();
  ASSERT_EQ(headless::ShellCalls().size(), 1u);
  const headless::ShellCall& call = headless::ShellCalls().front();
  EXPECT_EQ(call.Owner, form->Handle());
  EXPECT_EQ(Utf8(call.Verb), "open");
  EXPECT_EQ(Utf8(call.File), VIDORRA_TEST_HOMEPAGE);
  EXPECT_TRUE(call.Parameters.empty());
  EXPECT_TRUE(call.Directory.empty());
  EXPECT_EQ(call.Show, SW_SHOWNORMAL);
  // Nothing else is shown, whatever the shell made of it.
  EXPECT_TRUE(headless::Messages().empty());
}

TEST_F(DefinitionTest, ExitAndTheCloseButtonEndTheLoopButLeaveTheWindow) {
  form->ExitMenuItem->Click();
  EXPECT_TRUE(Application->Terminated());
  // The window is destroyed by the application after the loop, not by the command.
  EXPECT_TRUE(headless::Window(form->Handle()).has_value());
  Application->DestroyForms();
  EXPECT_FALSE(Application->Terminated());

  Application->CreateForm(PlayForm);
  form = PlayForm;
  form->Show();
  headless::PressCloseButton(*form);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(DefinitionTest, DestroyingTheWindowFreesItsHandle) {
  const HWND handle = form->Handle();
  Application->DestroyForms();
  EXPECT_FALSE(headless::Window(handle).has_value());
}

}  // namespace
}  // namespace window_test
