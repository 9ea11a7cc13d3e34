// SPDX-License-Identifier: GPL-2.0-or-later
// The main menu on a form, on every backend: shortcuts while attached, keys while detached, and
// what attaching and detaching do to the geometry and the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ContractSupport.h"
#include "Forms.h"
#include "Menus.h"
#include "WinApi.h"

namespace {
using contract::Bounds;
using contract::ResizeLog;
using contract::Settle;
using contract::WaitUntil;

// Equality compares the key and the shift state together, so a whole vector of presses can be
// checked at once and a right key with a wrong shift state still fails.
struct KeyPress {
  std::uint16_t key;
  TShiftState shift;
  bool operator==(const KeyPress&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyPress. Without it a failed comparison prints raw bytes.
void PrintTo(const KeyPress& k, std::ostream* os) { *os << "{" << k.key << ", " << k.shift << "}"; }

// A form with the program's menu: File (Open Ctrl+O, Close, Fullscreen F11, Exit Alt+F4) and
// Help (Homepage, About), recording every click and every key that reaches OnKeyDown.
class MenuContract : public contract::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    TMenuItem* file = Item(menu.Items(), u"File", 0);
    Item(file, u"Open...", ShortCut('O', ssCtrl));
    Item(file, u"-", 0);
    Item(file, u"Close", 0);
    Item(file, u"-", 0);
    Item(file, u"Fullscreen", ShortCut(VK_F11, 0));
    Item(file, u"-", 0);
    Item(file, u"Exit", ShortCut(VK_F4, ssAlt));
    TMenuItem* help = Item(menu.Items(), u"Help", 0);
    Item(help, u"Homepage", 0);
    Item(help, u"About", 0);
    // The handler leaves the key, which comes by reference, as it is and only notes it down. The
    // tests read this list to see which keys the menu did not consume.
    form->OnKeyDown = [this](TObject* sender, std::uint16_t& key, TShiftState shift) {
      EXPECT_EQ(sender, form);
      keys.push_back({key, shift});
    };
    form->SetMenu(&menu);
    ASSERT_EQ(form->Menu(), &menu);
    Settle();
  }

  // The parent takes ownership of the new item, and the raw pointer returned is for use while the
  // menu lives. The click handler reads the caption when it runs, not when it is set up, so an
  // item renamed later is recorded under its new name.
  TMenuItem* Item(TMenuItem* parent, const String& caption, TShortCut shortCut) {
    TMenuItem* item = parent->Add(std::make_unique<TMenuItem>());
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->OnClick = [this, item](TObject* sender) {
      EXPECT_EQ(sender, item);
      clicks.push_back(StringToUtf8(item->Caption()));
    };
    return item;
  }

  // Looks one level down, among the entries of the top menus, so "File" itself is not found while
  // "Close" is. The first match wins, and the result is null when nothing has that caption, as
  // after a rename.
  TMenuItem* Find(const String& caption) {
    for (int i = 0; i < menu.Items()->Count(); ++i) {
      TMenuItem* top = menu.Items()->Items(i);
      for (int j = 0; j < top->Count(); ++j)
        if (top->Items(j)->Caption() == caption) return top->Items(j);
    }
    return nullptr;
  }

  TMainMenu menu;
  std::vector<std::string> clicks;
  std::vector<KeyPress> keys;
};

struct KeyCase {
  const char* name;
  bool attached;
  KeyPress press;
  std::vector<std::string> clicks;  // items it clicks; when none, it reaches OnKeyDown as is
};

TEST_F(MenuContract, ShortcutsClickTheirItemWhileAttachedAndReachOnKeyDownOtherwise) {
  const std::vector<KeyCase> cases = {
      {"Ctrl+O attached", true, {79, ssCtrl}, {"Open..."}},
      {"F11 attached", true, {122, 0}, {"Fullscreen"}},
      {"Alt+F4 attached", true, {115, ssAlt}, {"Exit"}},
      {"Escape attached", true, {27, 0}, {}},
      {"O alone attached", true, {79, 0}, {}},
      {"Shift+Ctrl+O attached", true, {79, ssShift | ssCtrl}, {}},
      {"F4 without Alt attached", true, {115, 0}, {}},
      {"Ctrl+F11 attached", true, {122, ssCtrl}, {}},
      {"Ctrl+O detached", false, {79, ssCtrl}, {}},
      {"F11 detached", false, {122, 0}, {}},
      {"Alt+F4 detached", false, {115, ssAlt}, {}},
      {"Escape detached", false, {27, 0}, {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, so that no case depends on the one before it. The records are
    // cleared only after settling, which keeps anything that attaching or detaching stirs up out
    // of the comparison.
    form->SetMenu(c.attached ? &menu : nullptr);
    Settle();
    clicks.clear();
    keys.clear();
    FormBackend::DispatchKeyDown(*form, c.press.key, c.press.shift);
    EXPECT_EQ(clicks, c.clicks);
    // The shift state must match exactly. F11 belongs to Fullscreen with no shift, so {122,
    // ssCtrl} clicks nothing and has to turn up in keys once, unchanged, while {122, 0} clicks and
    // leaves keys empty.
    if (c.clicks.empty()) {
      EXPECT_EQ(keys, std::vector<KeyPress>{c.press});
    } else {
      EXPECT_TRUE(keys.empty()) << "a shortcut that clicked its item must be consumed";
    }
  }
}

TEST_F(MenuContract, AShortcutWhoseClickDetachesTheMenuStillOnlyClicks) {
  // As full screen does: the click takes the menu away while its key is being handled.
  TMenuItem* fullscreen = Find(u"Fullscreen");
  ASSERT_NE(fullscreen, nullptr);
  int entered = 0;
  // Replaces the handler given by Item, so this click is counted in entered and not in clicks. It
  // refers to a local variable and must not run once the test body has returned.
  fullscreen->OnClick = [&](TObject*) {
    ++entered;
    form->SetBorderStyle(bsNone);
    form->SetMenu(nullptr);
  };
  FormBackend::DispatchKeyDown(*form, VK_F11, 0);
  EXPECT_EQ(entered, 1);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(form->Menu(), nullptr);

  // Now detached, the same key is the program's to handle.
  FormBackend::DispatchKeyDown(*form, VK_F11, 0);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(keys, (std::vector<KeyPress>{{VK_F11, 0}}));
}

TEST_F(MenuContract, DetachingGrowsTheClientByTheMenuBarAndAttachingShrinksItBack) {
  // The form may reach its place some time after it is shown. Bounds taken earlier would not be
  // the ones it comes back to at the end.
  ASSERT_TRUE(WaitUntil([&] { return form->Left() == 100 && form->Top() == 80; }));
  const Bounds attached = Bounds::Of(*form);
  ResizeLog log;
  log.Attach(*form);

  form->SetMenu(nullptr);
  EXPECT_EQ(form->Menu(), nullptr);
  // Checked before anything is settled: the resize is reported within SetMenu itself. The same
  // count after Settle shows that no later window event reports it a second time.
  EXPECT_EQ(log.count, 1);
  // The height of the bar differs between systems, so it is measured: a client that grows from 300
  // to 320 means a bar of 20, and that figure is used for the rest of the test.
  const int menuBar = form->ClientHeight() - attached.clientHeight;
  EXPECT_GT(menuBar, 0);
  const Bounds detached =
      attached.WithClient(attached.clientWidth, attached.clientHeight + menuBar);
  EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == detached; }));
  // Reaching the expected bounds is not enough, since a late event could still move them. Hence
  // they are compared again after settling.
  Settle();
  EXPECT_EQ(Bounds::Of(*form), detached);
  EXPECT_EQ(log.count, 1);

  form->SetMenu(&menu);
  EXPECT_EQ(form->Menu(), &menu);
  EXPECT_EQ(log.count, 2);
  EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == attached; }));
  Settle();
  EXPECT_EQ(Bounds::Of(*form), attached);

  // Without a border the menu bar is all that is left above the client area.
  form->SetBorderStyle(bsNone);
  // The outer size is kept when the border goes, and the client takes it over. With an outer
  // height of 350 and a bar of 20 the client is 330 high, and 350 once the menu is detached as
  // well.
  const Bounds borderless = attached.WithClient(attached.width, attached.height - menuBar);
  EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == borderless; }));
  EXPECT_EQ(Bounds::Of(*form), borderless);
  form->SetMenu(nullptr);
  const Bounds bare = attached.WithClient(attached.width, attached.height);
  EXPECT_TRUE(WaitUntil([&] { return Bounds::Of(*form) == bare; }));
  EXPECT_EQ(Bounds::Of(*form), bare);
}

TEST_F(MenuContract, HandleSurvivesMenuAndBorderChanges) {
  const HWND handle = form->Handle();
  ASSERT_NE(handle, nullptr);
  // The steps build on each other and must keep their order: "detach while borderless" needs the
  // border removed just before it, and "attach again" needs the menu gone.
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"detach", [&] { form->SetMenu(nullptr); }},
      {"attach", [&] { form->SetMenu(&menu); }},
      {"borderless", [&] { form->SetBorderStyle(bsNone); }},
      {"detach while borderless", [&] { form->SetMenu(nullptr); }},
      {"full-screen bounds", [&] { form->SetBounds(0, 0, 800, 600); }},
      {"sizeable", [&] { form->SetBorderStyle(bsSizeable); }},
      {"attach again", [&] { form->SetMenu(&menu); }},
      {"menu item changes", [&] { Find(u"Fullscreen")->SetChecked(true); }},
  };
  for (const auto& [name, step] : steps) {
    step();
    Settle();
    EXPECT_EQ(form->Handle(), handle) << name;
  }
}

TEST_F(MenuContract, ItemChangesOnAnAttachedMenuReadBack) {
  TMenuItem* fullscreen = Find(u"Fullscreen");
  ASSERT_NE(fullscreen, nullptr);
  fullscreen->SetChecked(true);
  Settle();
  EXPECT_TRUE(fullscreen->Checked());
  fullscreen->SetChecked(false);
  EXPECT_FALSE(fullscreen->Checked());
  fullscreen->SetCaption(u"Full screen");
  EXPECT_TRUE(fullscreen->Caption() == u"Full screen");
  fullscreen->SetShortCut(ShortCut(VK_F12, 0));
  Settle();
  EXPECT_EQ(fullscreen->ShortCut(), ShortCut(VK_F12, 0));
  // The new shortcut is the one that clicks it now.
  FormBackend::DispatchKeyDown(*form, VK_F12, 0);
  EXPECT_EQ(clicks, std::vector<std::string>{"Full screen"});
  // F11 was given up when F12 took its place, so no item claims it now and it falls through to
  // OnKeyDown.
  FormBackend::DispatchKeyDown(*form, VK_F11, 0);
  EXPECT_EQ(keys, (std::vector<KeyPress>{{VK_F11, 0}}));
}

}  // namespace
