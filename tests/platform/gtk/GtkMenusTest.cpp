// SPDX-License-Identifier: GPL-2.0-or-later
// The menu bar: the items' shortcuts with the menu attached and detached, the keys it leaves to
// the form, the desktop's menu-bar key and the walks it opens, and items chosen with the pointer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// clang-format off
// The layer first: GDK's headers define TRUE and FALSE as macros.
#include "GtkWindowFixture.h"
#include "Menus.h"
#include "common/Native.h"
#include "WinApi.h"
#include <gtk/gtk.h>
// clang-format on

#include "XDriver.h"

using namespace gtkwindowtest;

namespace {

struct ShortcutCase {
  const char* combo;
  std::uint16_t key;
  TShiftState shift;
};

class GtkShortcutTest : public GtkWindowTest, public ::testing::WithParamInterface<ShortcutCase> {
 protected:
  bool Received(const KeyPress& k) {
    for (const KeyPress& got : keys)
      if (got == k) return true;
    return false;
  }
};

TEST_P(GtkShortcutTest, ClicksTheItemWithTheMenuAndReachesOnKeyDownWithout) {
  TestMenu menu;
  const ShortcutCase& c = GetParam();
  TMenuItem* target = menu.menu.FindShortCut(ShortCut(c.key, c.shift));
  ASSERT_NE(target, nullptr);
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));

  X.Press(c.combo);
  EXPECT_TRUE(xdriver::WaitFor([&] { return !menu.clicked.empty(); }, kWait, Pump))
      << c.combo << " with the menu attached";
  ASSERT_EQ(menu.clicked.size(), 1u);
  EXPECT_EQ(menu.clicked[0], target);
  EXPECT_FALSE(Received(KeyPress{c.key, c.shift})) << "a shortcut of the menu is consumed";

  form->SetMenu(nullptr);
  ASSERT_TRUE(Settled(top)) << Describe(top);
  keys.clear();
  X.Press(c.combo);
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        return Received(KeyPress{c.key, c.shift});
      },
      kWait, Pump))
      << c.combo << " with the menu detached";
  EXPECT_EQ(menu.clicked.size(), 1u) << "no click while the menu is detached";
}

INSTANTIATE_TEST_SUITE_P(Keys, GtkShortcutTest,
                         ::testing::Values(ShortcutCase{"ctrl+o", 'O', ssCtrl},
                                           ShortcutCase{"F11", VK_F11, 0},
                                           ShortcutCase{"alt+F4", VK_F4, ssAlt}),
                         [](const auto& param) {
                           std::string name = param.param.combo;
                           for (char& ch : name)
                             if (ch == '+') ch = '_';
                           return name;
                         });

TEST_F(GtkWindowTest, OtherKeysReachOnKeyDownWithTheMenuAttached) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));
  struct {
    const char* combo;
    KeyPress expected;
  } cases[] = {{"Escape", {VK_ESCAPE, 0}},
               {"shift+ctrl+o", {'O', ssShift | ssCtrl}},
               {"shift+1", {'1', ssShift}},
               {"alt+F", {'F', ssAlt}},
               {"Return", {VK_RETURN, 0}}};
  for (const auto& c : cases) {
    keys.clear();
    X.Press(c.combo);
    EXPECT_TRUE(xdriver::WaitFor(
        [&] {
          for (const KeyPress& k : keys)
            if (k == c.expected) return true;
          return false;
        },
        kWait, Pump))
        << c.combo;
  }
  EXPECT_TRUE(menu.clicked.empty());
  // Alt+F opened no menu: keys still reach the form.
  keys.clear();
  X.Press("space");
  EXPECT_TRUE(xdriver::WaitFor([&] { return !keys.empty(); }, kWait, Pump));
}

constexpr std::uint16_t kVkF9 = 0x78, kVkF10 = 0x79;

// The desktop's menu-bar key for one scope; the one before comes back after it.
class MenuBarAccel {
 public:
  explicit MenuBarAccel(const char* accel) {
    g_object_get(gtk_settings_get_default(), "gtk-menu-bar-accel", &FBefore, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", accel, nullptr);
  }
  ~MenuBarAccel() {
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", FBefore, nullptr);
    g_free(FBefore);
  }
  MenuBarAccel(const MenuBarAccel&) = delete;
  MenuBarAccel& operator=(const MenuBarAccel&) = delete;

 private:
  gchar* FBefore = nullptr;
};

// F10, then the keys that walk the open menu, and the item they must click: Open...,
// Fullscreen, Exit or About.
struct MenuWalk {
  const char* name;
  std::vector<const char*> walk;
  int item;
};
void PrintTo(const MenuWalk& w, std::ostream* os) { *os << w.name; }

class GtkMenuBarKeyTest : public GtkWindowTest, public ::testing::WithParamInterface<MenuWalk> {
 protected:
  void Walk(const MenuWalk& w) {
    keys.clear();
    X.Press("F10");
    // The menu pops up and takes the keyboard in its own time.
    Linger(400ms);
    for (const char* key : w.walk) {
      X.Press(key);
      Linger(100ms);
    }
    Linger(300ms);
  }
};

TEST_P(GtkMenuBarKeyTest, TheMenuBarKeyOpensFileWhileTheMenuIsAttached) {
  TestMenu menu;
  const MenuWalk& w = GetParam();
  const std::vector<TMenuItem*> items{menu.open, menu.fullscreen, menu.exit, menu.about};
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));
  Walk(w);
  ASSERT_FALSE(keys.empty()) << "the form saw no key";
  EXPECT_EQ(keys.front(), (KeyPress{kVkF10, 0})) << "the form sees the key first";
  ASSERT_EQ(menu.clicked.size(), 1u) << w.name;
  EXPECT_EQ(menu.clicked[0], items.at(w.item)) << w.name;
  EXPECT_EQ(keys.size(), 1u) << "the walk's keys went to the open menu, not the form";
}

INSTANTIATE_TEST_SUITE_P(
    Walks, GtkMenuBarKeyTest,
    ::testing::Values(MenuWalk{"DownReturnIsTheFirstItem", {"Down", "Return"}, 0},
                      MenuWalk{"SeparatorsAreSkipped", {"Down", "Down", "Return"}, 1},
                      MenuWalk{"UpWrapsToTheLast", {"Up", "Return"}, 2},
                      // Return on Help opens it with its first item chosen, as on Windows.
                      MenuWalk{"RightIsHelp", {"Right", "Down", "Return"}, 3},
                      MenuWalk{"ReturnOpensHelpThenChooses", {"Right", "Return", "Return"}, 3}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GtkWindowTest, TheMenuBarKeyIsTheDesktopsSettingAndOpensNothingWithoutTheMenu) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));
  // A walk that opens no menu: every key reaches the form and nothing is clicked.
  auto opensNothing = [&](const char* why) {
    keys.clear();
    X.Press("F10");
    Linger(400ms);
    X.Press("Down");
    X.Press("Return");
    EXPECT_TRUE(xdriver::WaitFor([&] { return keys.size() >= 3; }, kWait, Pump)) << why;
    Linger(200ms);
    EXPECT_EQ(keys, (std::vector<KeyPress>{{kVkF10, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}})) << why;
    EXPECT_TRUE(menu.clicked.empty()) << why;
  };

  {
    const MenuBarAccel other("<Shift>F9");
    opensNothing("another key is the menu bar's");
    keys.clear();
    X.Press("shift+F9");
    Linger(400ms);
    X.Press("Down");
    X.Press("Return");
    EXPECT_TRUE(xdriver::WaitFor([&] { return !menu.clicked.empty(); }, kWait, Pump))
        << "the key the desktop names opens the menu";
    Linger(200ms);
    ASSERT_EQ(menu.clicked.size(), 1u);
    EXPECT_EQ(menu.clicked[0], menu.open);
    // Shift itself reaches the form on its way down.
    std::erase(keys, KeyPress{VK_SHIFT, 0});
    EXPECT_EQ(keys, (std::vector<KeyPress>{{kVkF9, ssShift}}));
  }
  menu.clicked.clear();

  // Detached, as in full screen.
  form->SetMenu(nullptr);
  ASSERT_TRUE(Settled(top)) << Describe(top);
  opensNothing("the menu is detached");
}

TEST_F(GtkWindowTest, ItemsChosenInTheMenuClickOnceAndShowTheirCheck) {
  TestMenu menu;
  // Like the program's Fullscreen item: its click inverts its check.
  menu.fullscreen->OnClick = [&](TObject* sender) {
    menu.clicked.push_back(menu.fullscreen);
    menu.fullscreen->SetChecked(!menu.fullscreen->Checked());
    EXPECT_EQ(sender, menu.fullscreen);
  };
  // A checked item whose click leaves the check as it is.
  menu.exit->SetChecked(true);
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));
  const Rect bar = X.ClientGeometry(top);
  const int barHeight = FormBackend::Native(*form).Extents(bsSizeable, &menu.menu).MenuBar;
  // Opens File and walks down to the item: Open..., Fullscreen, Exit (separators are skipped).
  auto choose = [&](int downs) {
    X.Click(bar.x + 20, bar.y + barHeight / 2);
    Linger(300ms);
    for (int i = 0; i < downs; ++i) {
      X.Press("Down");
      Linger(50ms);
    }
    X.Press("Return");
  };
  for (int round = 1; round <= 3; ++round) {
    choose(2);
    EXPECT_TRUE(
        xdriver::WaitFor([&] { return menu.clicked.size() >= std::size_t(round); }, kWait, Pump));
    Linger(200ms);
    EXPECT_EQ(menu.clicked.size(), std::size_t(round)) << "one click per choice";
    EXPECT_EQ(menu.fullscreen->Checked(), round % 2 == 1);
  }
  menu.clicked.clear();
  choose(3);
  EXPECT_TRUE(xdriver::WaitFor([&] { return !menu.clicked.empty(); }, kWait, Pump));
  Linger(200ms);
  ASSERT_EQ(menu.clicked.size(), 1u);
  EXPECT_EQ(menu.clicked[0], menu.exit);
  EXPECT_TRUE(menu.exit->Checked());
  if (HasFailure()) return;
  // The check shows: the menu opened over a checked item differs from one over a plain one.
  X.Click(bar.x + 20, bar.y + barHeight / 2);
  Linger(300ms);
  const Rect popup{bar.x, bar.y + barHeight, 200, 120};
  const xdriver::Image checked = X.Grab(popup);
  X.Press("Escape");
  Linger(200ms);
  menu.exit->SetChecked(false);
  X.Click(bar.x + 20, bar.y + barHeight / 2);
  Linger(300ms);
  const xdriver::Image plain = X.Grab(popup);
  X.Press("Escape");
  Linger(200ms);
  bool differ = false;
  for (int y = 0; y < popup.height && !differ; ++y)
    for (int x = 0; x < popup.width && !differ; ++x) differ = !(checked.At(x, y) == plain.At(x, y));
  EXPECT_TRUE(differ) << "unchecking Exit changed nothing on screen";
}
}  // namespace
