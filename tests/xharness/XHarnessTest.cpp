// SPDX-License-Identifier: GPL-2.0-or-later
// The GTK backend on a real X server with openbox, checked from outside through the driver:
// what the window system shows must be what the form model says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// clang-format off
// The layer first: GDK's headers define TRUE and FALSE as macros.
#include "Dialogs.h"
#include "Forms.h"
#include "common/Native.h"
#include "Translate.h"
#include "WinApi.h"
#include <gdk/gdk.h>
#include <gtk/gtk.h>
// clang-format on

#include "TestSupport.h"
#include "XDriver.h"

using namespace std::chrono_literals;
using xdriver::Rect;
using xdriver::Rgb;
using xdriver::XWindow;

namespace {
// An upper bound, not a delay: WaitFor returns as soon as its condition holds, so a passing test
// rarely spends this long. Raising it slows down failures, not successes.
constexpr auto kWait = 5s;

// The form lives in this process and on this thread, so its events are handled while messages are
// processed. Passed as the pump of the waits; a wait without it would watch a window whose program
// is standing still.
void Pump() { Application->ProcessMessages(); }

// Gives the X id of the form's client area, which is a child of the toplevel that ShowAndFind
// returns. Title, frame and state are asked of the toplevel; the client size is asked of this one.
XWindow Xid(const TForm& form) { return reinterpret_cast<XWindow>(form.Handle()); }

// The outer bounds as the model has them, frame and menu bar included, to be compared with
// Driver::OuterGeometry.
Rect ModelBounds(const TForm& f) { return Rect{f.Left(), f.Top(), f.Width(), f.Height()}; }

// Red is in the lowest byte of a TColor: 0x0000FF becomes {255, 0, 0} and 0x00C000 becomes {0,
// 192, 0}. Bits above the lowest 24 are dropped.
Rgb ColorOf(TColor c) { return Rgb{c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}; }

// A menu like the program's: File with three shortcuts, Help without any.
struct TestMenu {
  // Owns the items. The pointers below are plain views into it, good for as long as the menu
  // lives.
  TMainMenu menu;
  TMenuItem* open = nullptr;
  TMenuItem* fullscreen = nullptr;
  TMenuItem* exit = nullptr;
  TMenuItem* about = nullptr;
  // One entry per click, in order and with repeats, so that a size of 1 proves that a choice
  // clicked once and not twice.
  std::vector<TMenuItem*> clicked;

  TestMenu() {
    // The order matters to the tests that walk the menu by keys: with the separators skipped, one
    // Down reaches Open..., two reach Fullscreen and three reach Exit.
    TMenuItem* file = Add(menu.Items(), u"File", 0);
    open = Add(file, u"Open...", ShortCut('O', ssCtrl));
    Add(file, u"-", 0);
    fullscreen = Add(file, u"Fullscreen", ShortCut(VK_F11, 0));
    Add(file, u"-", 0);
    exit = Add(file, u"Exit", ShortCut(VK_F4, ssAlt));
    TMenuItem* help = Add(menu.Items(), u"Help", 0);
    about = Add(help, u"About", 0);
  }
  TMenuItem* Add(TMenuItem* parent, const char16_t* caption, TShortCut shortCut) {
    TMenuItem* item = parent->Add(std::make_unique<TMenuItem>());
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    // The handler keeps a pointer to this TestMenu, so the object must stay where it was built.
    // File and Help get the handler as well, so a click fired by merely opening a menu would show
    // up in the counts.
    item->OnClick = [this](TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)); };
    return item;
  }
};

// A key as OnKeyDown received it: the Windows virtual key and the modifiers held with it. Compared
// whole, so a right key with a wrong modifier is no match.
struct KeyPress {
  std::uint16_t key;
  TShiftState shift;
  bool operator==(const KeyPress&) const = default;
};

class GtkWindowTest : public ::testing::Test {
 protected:
  // The handlers are in place before the form has a window, so nothing from its first showing is
  // missed; tests that care about later events clear the lists first. OnKeyDown leaves key
  // unchanged, so recording a press does not consume it.
  void SetUp() override {
    form = std::make_unique<TForm>();
    form->OnKeyDown = [this](TObject*, std::uint16_t& key, TShiftState shift) {
      keys.push_back(KeyPress{key, shift});
    };
    form->OnResize = [this](TObject*) {
      // The position is fixed at 0, 0, so entries compare by client size alone.
      resizes.push_back(Rect{0, 0, form->ClientWidth(), form->ClientHeight()});
    };
  }

  void TearDown() override {
    // Taken before the form goes, while the failed state is still on the screen.
    if (HasFailure()) Screenshot(std::string("failed-") + Name());
    form.reset();
    // Lets the window's end be handled before the next test, which by default looks for a window
    // with the same title.
    Pump();
  }

  // The running test's name, fit for a file name. Parameterized tests carry slashes, which would
  // be read as directories: "Layouts/GtkLayoutTest.X/SizeablePlain" becomes
  // "Layouts_GtkLayoutTest.X_SizeablePlain".
  static std::string Name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }

  void Screenshot(const std::string& name) {
    // The result is not looked at: the directory usually exists already, and if it could not be
    // made, the empty name returned by the driver leads to the message below.
    mkdir(VIDORRA_SCREENSHOT_DIR, 0755);
    const std::string file =
        X.Screenshot(std::string(VIDORRA_SCREENSHOT_DIR) + "/" + name + ".png");
    std::fprintf(stderr, "screenshot: %s\n",
                 file.empty() ? "(could not be written)" : file.c_str());
  }

  // Shows the form at a known place and waits until the window manager has it mapped there.
  XWindow ShowAndFind(const String& caption = u"xharness") {
    form->SetCaption(caption);
    form->Show();
    const XWindow top = X.FindWindowByTitle(StringToUtf8(caption), kWait, Pump);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // Callers get 0 and must stop on it themselves, as the tests do with ASSERT_NE.
    EXPECT_NE(top, 0u) << "no window titled " << StringToUtf8(caption);
    if (top != 0) {
      // Two stages: the window must be viewable first, then its bounds must agree with the model.
      // On return both hold, so a test may change the form from a known state.
      EXPECT_TRUE(xdriver::WaitFor([&] { return X.Viewable(top); }, kWait, Pump));
      EXPECT_TRUE(Settled(top)) << Describe(top);
    }
    return top;
  }

  // The window system shows the model's bounds and client size.
  bool Matches(XWindow top) {
    // Two windows are asked: the toplevel for the outer bounds, frame included, and the form's own
    // window for the client size. The client position is left out; the layout test checks it
    // against the menu bar's height.
    const Rect client = X.ClientGeometry(Xid(*form));
    return X.OuterGeometry(top) == ModelBounds(*form) && client.width == form->ClientWidth() &&
           client.height == form->ClientHeight();
  }
  // Waits for agreement, and pumping lets either side move towards the other: the window may
  // follow the model, or the model may take what the window manager granted. Tests that need a
  // certain size therefore check it separately afterwards.
  bool Settled(XWindow top) {
    return xdriver::WaitFor([&] { return Matches(top); }, kWait, Pump);
  }
  std::string Describe(XWindow top) {
    return "window system: outer " + xdriver::ToString(X.OuterGeometry(top)) + ", client " +
           xdriver::ToString(X.ClientGeometry(Xid(*form))) + "; model: outer " +
           xdriver::ToString(ModelBounds(*form)) + ", client " +
           std::to_string(form->ClientWidth()) + "x" + std::to_string(form->ClientHeight());
  }

  // Pumps for a while so late answers of the window system arrive.
  void Linger(std::chrono::milliseconds time) {
    // The condition is false throughout, so WaitFor pumps for the whole time and its result means
    // nothing. Used where a test must show that something does not happen, such as a second click.
    xdriver::WaitFor([] { return false; }, time, Pump);
  }

  // A connection of its own beside GTK's, so what it reads comes from the server and not from the
  // toolkit's idea of the window. Its constructor throws without a display.
  xdriver::Driver X;
  std::unique_ptr<TForm> form;
  std::vector<KeyPress> keys;
  std::vector<Rect> resizes;
};

TEST_F(GtkWindowTest, TitleReadsBackAndHandleIsInsideTheToplevel) {
  form->SetBounds(50, 60, 420, 330);
  // Asked for before Show on purpose: code may take the handle early, so the same value must still
  // hold once the window is mapped, as checked below.
  const HWND handle = form->Handle();
  ASSERT_NE(handle, nullptr) << "Handle before the form is shown";
  // Letters outside ASCII and quotation marks show that the caption survives the way from UTF-16
  // to the window's title property and back as UTF-8.
  const XWindow top = ShowAndFind(u"Vidorra - /films/Ünïcödé \"intro\".bik");
  ASSERT_NE(top, 0u);
  EXPECT_EQ(X.Title(top), "Vidorra - /films/Ünïcödé \"intro\".bik");
  EXPECT_EQ(form->Handle(), handle);
  EXPECT_EQ(X.ToplevelOf(Xid(*form)), top);
  EXPECT_NE(Xid(*form), top) << "the client area is a window of its own";
}

// One combination of border and menu bar. The name becomes part of the test's name, so it may hold
// letters, digits and underscores.
struct LayoutCase {
  const char* name;
  TBorderStyle style;
  bool menu;
};

class GtkLayoutTest : public GtkWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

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

  // Extents is the backend's own reckoning for a style and menu; f is what the window manager
  // reports. A borderless window may lack the property, which counts here as a frame of zeros. The
  // menu bar is drawn inside the toplevel, so it is no part of f.
  const TFrameExtents e =
      FormBackend::Native(*form).Extents(c.style, c.menu ? &menu.menu : nullptr);
  const xdriver::FrameExtents f = X.Frame(top).value_or(xdriver::FrameExtents{});
  EXPECT_EQ(f.left, e.Left);
  EXPECT_EQ(f.top, e.Top);
  EXPECT_EQ(f.right, e.Right);
  EXPECT_EQ(f.bottom, e.Bottom);
  EXPECT_EQ(c.menu, e.MenuBar > 0);

  // The sums for one example: with an outer height of 360, a top of 20, a bottom of 5 and a menu
  // bar of 25, the client is 310 high, the toplevel without its frame is 335, and the client
  // starts 25 below the toplevel's top.
  const Rect toplevel = X.ClientGeometry(top), client = X.ClientGeometry(Xid(*form));
  EXPECT_EQ(client.x, toplevel.x);
  EXPECT_EQ(client.y, toplevel.y + e.MenuBar) << "the client area sits below the menu bar";
  EXPECT_EQ(toplevel.width, form->ClientWidth());
  EXPECT_EQ(toplevel.height, form->ClientHeight() + e.MenuBar);
  EXPECT_EQ(form->Width(), form->ClientWidth() + e.Left + e.Right);
  EXPECT_EQ(form->Height(), form->ClientHeight() + e.Top + e.Bottom + e.MenuBar);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GtkLayoutTest,
                         ::testing::Values(LayoutCase{"SizeableWithMenu", bsSizeable, true},
                                           LayoutCase{"SizeablePlain", bsSizeable, false},
                                           LayoutCase{"BorderlessWithMenu", bsNone, true},
                                           LayoutCase{"BorderlessPlain", bsNone, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// The combination as the driver presses it, with the virtual key and modifiers it must turn into.
// The pair serves twice: to find the menu item and to recognise the press in OnKeyDown.
struct ShortcutCase {
  const char* combo;
  std::uint16_t key;
  TShiftState shift;
};

class GtkShortcutTest : public GtkWindowTest, public ::testing::WithParamInterface<ShortcutCase> {
 protected:
  // Searches the whole list instead of its last entry, because a modifier is a key press too:
  // "ctrl+o" may record Control before the O with ssCtrl.
  bool Received(const KeyPress& k) {
    for (const KeyPress& got : keys)
      if (got == k) return true;
    return false;
  }
};

TEST_P(GtkShortcutTest, ClicksTheItemWithTheMenuAndReachesOnKeyDownWithout) {
  TestMenu menu;
  const ShortcutCase& c = GetParam();
  // Guards the table: the case must name a shortcut that TestMenu really has, or the checks below
  // would compare against nothing.
  TMenuItem* target = menu.menu.FindShortCut(ShortCut(c.key, c.shift));
  ASSERT_NE(target, nullptr);
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));

  X.Press(c.combo);
  EXPECT_TRUE(xdriver::WaitFor([&] { return !menu.clicked.empty(); }, kWait, Pump))
      << c.combo << " with the menu attached";
  // Exactly one entry: a shortcut handled both by the form and by the toolkit would click twice.
  ASSERT_EQ(menu.clicked.size(), 1u);
  EXPECT_EQ(menu.clicked[0], target);
  EXPECT_FALSE(Received(KeyPress{c.key, c.shift})) << "a shortcut of the menu is consumed";

  form->SetMenu(nullptr);
  // Removing the menu bar changes the client height, so the window is left to settle before the
  // same keys are pressed again. They must now take the other path and arrive in OnKeyDown.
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
                           // Test names may not contain '+', so "ctrl+o" becomes "ctrl_o".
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
  // Near misses of the menu's shortcuts along with plain keys. Shift+Ctrl+O has one modifier more
  // than Open... and must not click it; Shift+1 must arrive as '1' with ssShift, though the
  // character it types is another one.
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

// Virtual key codes of the function keys run in sequence, so F10 is one above F9.
constexpr std::uint16_t kVkF9 = 0x78, kVkF10 = 0x79;

// The desktop's menu-bar key for one scope; the one before comes back after it.
class MenuBarAccel {
 public:
  explicit MenuBarAccel(const char* accel) {
    // g_object_get hands back a copy of the string, which this object then owns. The default
    // settings serve the whole process, so the change reaches the form's window without being told
    // to it.
    g_object_get(gtk_settings_get_default(), "gtk-menu-bar-accel", &FBefore, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", accel, nullptr);
  }
  ~MenuBarAccel() {
    // Restored before the copy is freed; g_object_set takes its own copy. Left unrestored, later
    // tests that press F10 would find another key set for the menu bar.
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", FBefore, nullptr);
    g_free(FBefore);
  }
  // Two copies would free the same string twice.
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
  // An index into the list the test builds: 0 Open..., 1 Fullscreen, 2 Exit, 3 About.
  int item;
};
// Found by googletest when it prints the parameter; without it the raw bytes of the struct would
// be shown.
void PrintTo(const MenuWalk& w, std::ostream* os) { *os << w.name; }

class GtkMenuBarKeyTest : public GtkWindowTest, public ::testing::WithParamInterface<MenuWalk> {
 protected:
  // Presses the menu bar key and then the walk, with pauses that pump, since the form and its menu
  // handle keys on this thread. The last pause leaves time for a click that comes late or twice.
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
  // The order must match the item numbers of the walks below.
  const std::vector<TMenuItem*> items{menu.open, menu.fullscreen, menu.exit, menu.about};
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));
  Walk(w);
  // F10 passes through OnKeyDown, which leaves it unconsumed, and opens the menu after that. Later
  // keys go to the open menu, so one recorded press is the right count.
  ASSERT_FALSE(keys.empty()) << "the form saw no key";
  EXPECT_EQ(keys.front(), (KeyPress{kVkF10, 0})) << "the form sees the key first";
  ASSERT_EQ(menu.clicked.size(), 1u) << w.name;
  EXPECT_EQ(menu.clicked[0], items.at(w.item)) << w.name;
  EXPECT_EQ(keys.size(), 1u) << "the walk's keys went to the open menu, not the form";
}

// F10 opens File with no item chosen yet. The first Down therefore lands on Open..., a second
// passes the separator to Fullscreen, and Up goes round to Exit at the end. Right moves on to
// Help, where Down chooses About.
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
    // Waits for the third press, then lingers, so that a press too many or a late click is there
    // when the exact list is compared.
    EXPECT_TRUE(xdriver::WaitFor([&] { return keys.size() >= 3; }, kWait, Pump)) << why;
    Linger(200ms);
    EXPECT_EQ(keys, (std::vector<KeyPress>{{kVkF10, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}})) << why;
    EXPECT_TRUE(menu.clicked.empty()) << why;
  };

  {
    // Lives for this block. Its end brings the former key back, so the last part, with the menu
    // detached, presses F10 while F10 is again the menu bar's key.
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
    // Down and Return are missing from the list because the open menu took them.
    EXPECT_EQ(keys, (std::vector<KeyPress>{{kVkF9, ssShift}}));
  }
  // opensNothing expects an empty list, and the click just checked would make it fail.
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
  // The toplevel's own area begins with the menu bar, and the form's client follows below it. A
  // click 20 to the right and half the bar's height down therefore lands on File.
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
  // The list is not cleared between rounds, so its size must equal the round. The check starts off
  // and is on after rounds 1 and 3, off after round 2.
  for (int round = 1; round <= 3; ++round) {
    choose(2);
    EXPECT_TRUE(
        xdriver::WaitFor([&] { return menu.clicked.size() >= std::size_t(round); }, kWait, Pump));
    Linger(200ms);
    EXPECT_EQ(menu.clicked.size(), std::size_t(round)) << "one click per choice";
    EXPECT_EQ(menu.fullscreen->Checked(), round % 2 == 1);
  }
  menu.clicked.clear();
  // Exit's handler leaves the check alone, so it must still be on afterwards: choosing an item may
  // not flip a check that the model did not change.
  choose(3);
  EXPECT_TRUE(xdriver::WaitFor([&] { return !menu.clicked.empty(); }, kWait, Pump));
  Linger(200ms);
  ASSERT_EQ(menu.clicked.size(), 1u);
  EXPECT_EQ(menu.clicked[0], menu.exit);
  EXPECT_TRUE(menu.exit->Checked());
  // If the choices went wrong, a menu may still be open or a check may be off, and comparing
  // pictures would add nothing but noise.
  if (HasFailure()) return;
  // The check shows: the menu opened over a checked item differs from one over a plain one.
  X.Click(bar.x + 20, bar.y + barHeight / 2);
  Linger(300ms);
  // An area under the left end of the menu bar where File drops down. Both pictures use the same
  // area and the same click position, so the pointer and its highlight do not make the difference.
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
  // One differing pixel is enough, and both loops stop at it.
  bool differ = false;
  for (int y = 0; y < popup.height && !differ; ++y)
    for (int x = 0; x < popup.width && !differ; ++x) differ = !(checked.At(x, y) == plain.At(x, y));
  EXPECT_TRUE(differ) << "unchecking Exit changed nothing on screen";
}

TEST_F(GtkWindowTest, BorderAndMenuChangesKeepOuterBoundsAndHandle) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  form->SetBounds(100, 100, 500, 400);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const HWND handle = form->Handle();
  // The reference for the whole test: after each change of border or menu the outer bounds must
  // equal this, with the client area taking up the difference.
  const Rect outer = ModelBounds(*form);
  const int clientHeight = form->ClientHeight(), clientWidth = form->ClientWidth();
  // Asked without a menu: just the frame's sides are needed to work out the client's width.
  const TFrameExtents frame = FormBackend::Native(*form).Extents(bsSizeable, nullptr);

  form->SetBorderStyle(bsNone);
  EXPECT_TRUE(xdriver::WaitFor([&] { return !X.Decorated(top); }, kWait, Pump));
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), outer);
  // The space of the frame goes to the client: with sides of 1 and 1 and a client 498 wide, the
  // borderless client is 500 wide and the outer width is still 500.
  EXPECT_EQ(form->ClientWidth(), clientWidth + frame.Left + frame.Right);
  EXPECT_EQ(form->Handle(), handle);
  EXPECT_EQ(X.ToplevelOf(Xid(*form)), top);

  form->SetMenu(nullptr);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), outer);
  EXPECT_EQ(form->ClientHeight(), outer.height) << "borderless and without menu: all client";
  // With no menu bar left, the client starts at the toplevel's top.
  EXPECT_EQ(X.ClientGeometry(Xid(*form)).y, X.ClientGeometry(top).y);

  // Border and menu return together, without a wait between them. The client height must come back
  // exactly, so no rounding or frame size may add up over the changes.
  form->SetBorderStyle(bsSizeable);
  form->SetMenu(&menu.menu);
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Decorated(top); }, kWait, Pump));
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(ModelBounds(*form), outer);
  EXPECT_EQ(form->ClientHeight(), clientHeight);
  EXPECT_EQ(form->Handle(), handle);
  EXPECT_TRUE(X.Exists(Xid(*form)));
}

TEST_F(GtkWindowTest, FullScreenLikeTheProgramCoversTheScreen) {
  TestMenu menu;
  form->SetMenu(&menu.menu);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const Rect before = ModelBounds(*form);
  // Border and menu go first. With either still there, a client of the desktop's size would make
  // the outer bounds larger than the screen.
  form->SetBorderStyle(bsNone);
  form->SetMenu(nullptr);
  form->SetTop(0);
  form->SetLeft(0);
  form->SetClientHeight(Screen->DesktopHeight());
  form->SetClientWidth(Screen->DesktopWidth());
  // SWP_NOSIZE and SWP_NOMOVE make the four zeros meaningless; the call changes just the topmost
  // state.
  ASSERT_EQ(SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE),
            TRUE);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(X.OuterGeometry(top), X.ScreenSize());
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return X.HasWmState(top, "_NET_WM_STATE_ABOVE"); }, kWait, Pump));
  // The window manager's full screen, which puts it over every panel.
  EXPECT_TRUE(X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN"));

  // The way back works on outer sizes, so the menu may return last: attaching it takes its height
  // from the client and leaves the outer bounds at those from before.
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
  // Sent by the driver, not by the form, so the backend learns of the state from the window
  // manager and not from a request of its own.
  X.ChangeState(top, true, "_NET_WM_STATE_FULLSCREEN");
  ASSERT_TRUE(
      xdriver::WaitFor([&] { return X.HasWmState(top, "_NET_WM_STATE_FULLSCREEN"); }, kWait, Pump));

  // The bounds are set while the window manager may still hold the window in full screen. They
  // must survive until that state is gone, which the checks after the wait confirm.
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
  // The sizes go up, down and up again, and the place changes each time. No messages are handled
  // between the four setters; that begins in Settled, so a placement sent half done would show as
  // a value other than the one set.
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

TEST_F(GtkWindowTest, SetWindowPosMovesAndSizesThroughTheForm) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  const Rect before = ModelBounds(*form);
  ASSERT_EQ(SetWindowPos(form->Handle(), nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE),
            TRUE);
  // Read with nothing pumped since the call: the model takes the new place at once, and the window
  // follows later. The zeros for the size are ignored because of SWP_NOSIZE.
  EXPECT_EQ(ModelBounds(*form), (Rect{150, 120, before.width, before.height}));
  ASSERT_EQ(SetWindowPos(form->Handle(), nullptr, 0, 0, 480, 350, SWP_NOMOVE | SWP_NOACTIVATE),
            TRUE);
  EXPECT_EQ(ModelBounds(*form), (Rect{150, 120, 480, 350}));
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_FALSE(X.HasWmState(top, "_NET_WM_STATE_ABOVE")) << "no topmost asked for";
}

TEST_F(GtkWindowTest, SetWindowPosRefusesAWindowNotOurs) {
  // The handle belongs to no form here. The calls must look it up and report failure, not use it
  // as a window.
  EXPECT_EQ(SetWindowPos(reinterpret_cast<HWND>(0x7654321), HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE),
            FALSE);
  EXPECT_EQ(SetActiveWindow(reinterpret_cast<HWND>(0x7654321)), nullptr);
}

TEST_F(GtkWindowTest, ShellExecuteRefusesWhatItCannotOpen) {
  // As on Windows, the result is a number dressed as a handle: above 32 means success, 32 or less
  // is an error.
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

TEST_F(GtkWindowTest, ColorFillsTheClientArea) {
  form->SetBounds(200, 150, 360, 280);
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  for (const TColor color : {clBtnFace, TColor(0x0000FF), TColor(0x00C000), clBlack}) {
    form->SetColor(color);
    const Rgb expected = ColorOf(color);
    // Declared outside the condition so that the failure message can show the last share measured.
    double share = 0;
    EXPECT_TRUE(xdriver::WaitFor(
        [&] {
          // Read from the screen again on each try, since painting follows the colour change
          // later. The limit leaves room for a few other pixels: of a client of 350 by 250, 87500
          // in all, fewer than 875 may differ.
          share = X.Grab(X.ClientGeometry(Xid(*form))).Share(expected);
          return share > 0.99;
        },
        kWait, Pump))
        << "colour " << std::hex << color << ": " << share << " of the client area";
    // Kept for looking at, even when the test passes.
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
  // Drops the sizes recorded while the form was being shown, so what follows comes from the drag.
  resizes.clear();
  X.DragBottomRightCorner(top, 80, 50);
  // Half of the 80 dragged is enough to tell that the window manager took the drag at all; the
  // exact sizes are checked after settling. The toplevel is as wide as the client, so the widths
  // compare directly.
  EXPECT_TRUE(
      xdriver::WaitFor([&] { return X.ClientGeometry(top).width > width + 40; }, kWait, Pump))
      << "the window manager did not resize: " << Describe(top);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(form->ClientWidth(), width + 80);
  EXPECT_EQ(form->ClientHeight(), height + 50);
  ASSERT_FALSE(resizes.empty());
  // Just the last entry counts, since a drag in steps may report sizes in between.
  EXPECT_EQ(resizes.back(), (Rect{0, 0, width + 80, height + 50}));
}

TEST_F(GtkWindowTest, AnswersToEarlierRequestsNeverReachTheModel) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  // Each size is asked for while the window system may still be answering the one before; a
  // resize the model sees must always be the latest size asked for.
  int requested = form->ClientWidth();
  std::vector<std::pair<int, int>> seen;  // (client width at OnResize, latest request)
  form->OnResize = [&](TObject*) { seen.emplace_back(form->ClientWidth(), requested); };
  // Fifteen requests, going up and down, with one pump after each so that answers overlap with
  // requests. An answer for 300 that got through after 520 was asked for would be recorded as
  // (300, 520) and fail below.
  for (int round = 0; round < 3; ++round)
    for (int w : {300, 520, 340, 610, 450}) {
      requested = w;
      form->SetClientWidth(w);
      Pump();
    }
  // Late answers need time to arrive; without this pause the test could end before a stale one
  // shows.
  Linger(1500ms);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_EQ(form->ClientWidth(), 450);
  for (const auto& [got, latest] : seen) EXPECT_EQ(got, latest) << "a stale size reached OnResize";
}

TEST_F(GtkWindowTest, WhatTheWindowSystemRefusesIsReported) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  // The menu bar's items need some width; a client narrower than that is not given.
  TestMenu menu;
  form->SetMenu(&menu.menu);
  // The granted width depends on the menu's items, so the test asks just that model and window
  // agree, and that the model has at least what was set.
  form->SetClientWidth(2);
  EXPECT_TRUE(Settled(top)) << Describe(top);
  EXPECT_GE(form->ClientWidth(), 2);
  // Larger than a usual screen. Whether the window manager grants it or cuts it down, the model
  // must end up with the same bounds as the window.
  form->SetBounds(0, 0, 3000, 2500);
  EXPECT_TRUE(Settled(top)) << Describe(top);
}

// Answers the first window titled title from another connection, while the dialog runs its
// own loop in this thread: presses the keys of first (if any), types typed, then presses key.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::string title, std::string typed = {}, std::string first = {},
                          std::string key = "Return")
      : FThread([this, title = std::move(title), typed = std::move(typed), first = std::move(first),
                 key = std::move(key)] {
          // A driver of its own, since the fixture's belongs to the test's thread. No pump is
          // passed: the dialog's loop runs on that other thread.
          xdriver::Driver x;
          const XWindow dialog = x.FindWindowByTitle(title, kWait);
          if (dialog == 0) return;
          found = true;
          x.Activate(dialog, kWait);
          // Being active does not yet mean that the dialog's widgets take keys, so it gets a
          // moment first.
          std::this_thread::sleep_for(300ms);
          if (!first.empty()) {
            x.Press(first);
            // The widget the keys open must be up before the typing starts.
            std::this_thread::sleep_for(500ms);
          }
          x.Type(typed);
          // The dialog completes a typed name while it reads the folder; the key comes after.
          if (!typed.empty()) std::this_thread::sleep_for(500ms);
          x.Press(key);
          // The dialog's window goes only once its thread runs the loop again: its run
          // returning is the answer.
          closedByKey = xdriver::WaitFor([&] { return returned || !x.Viewable(dialog); }, kWait);
          // An answer that went astray must not leave the test waiting for ever.
          if (!closedByKey) x.RequestClose(dialog);
        }) {}
  // The thread uses the members of this object, so they may not go before it ends; destroying a
  // std::thread that still runs would also end the program.
  ~DialogAnswerer() { Join(); }
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;
  void Join() {
    // Makes a second call harmless: a test may join early to read the flags, and the destructor
    // joins again.
    if (FThread.joinable()) FThread.join();
  }
  // Written by the answering thread and read by the test's thread, hence atomic. Set before any
  // key is pressed, so it is known once a dialog has been answered.
  std::atomic<bool> found{false};
  std::atomic<bool> closedByKey{false};
  // Set by the dialog's thread once the dialog's run has returned.
  std::atomic<bool> returned{false};

 private:
  // Must stay the last member: members are built in order of declaration, and the thread starts at
  // once and uses the flags above.
  std::thread FThread;
};

// Return, or Enter on the keypad, answers a message box as its OK button does, as on Windows.
TEST_F(GtkWindowTest, MessageBoxesShowTheirTitleAndAnswerOk) {
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  // show blocks until the box is answered and returns its result; ok is what that must be, IDOK
  // for MessageBoxW and mrOk for MessageDlg.
  struct Case {
    const char* title;
    const char* key;
    std::function<int()> show;
    int ok;
  };
  const Case cases[] = {
      {"About", "Return",
       [&] {
         return MessageBoxW(form->Handle(), u"Vidorra\r\nA free player", u"About",
                            MB_OK | MB_ICONINFORMATION);
       },
       IDOK},
      {"About", "KP_Enter",
       [&] { return MessageBoxW(form->Handle(), u"Vidorra", u"About", MB_OK); }, IDOK},
      {"Error", "Return", [] { return MessageDlg(u"Something failed", mtError, mbOK, 0); }, mrOk},
      {"Error", "KP_Enter", [] { return MessageDlg(u"Something failed", mtError, mbOK, 0); }, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.key);
    // Started before the box, because show does not return until someone has answered.
    DialogAnswerer answer(c.title, {}, {}, c.key);
    const int result = c.show();
    // Ends the thread's wait even if the box's window is still up. The join comes before the
    // checks, since closedByKey is written on the other thread after this point.
    answer.returned = true;
    answer.Join();
    EXPECT_EQ(result, c.ok);
    EXPECT_TRUE(answer.found);
    EXPECT_TRUE(answer.closedByKey) << "the key did not close the message box";
  }
  // Must return without showing a box; nobody is there to answer one, and the test would hang.
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x7654321), u"x", u"y", MB_OK), 0)
      << "an owner that is no window of ours";
}

// No exception may unwind through GLib's frames: what a handler run from a GTK callback throws
// is shown as an error titled "Error", and the window goes on answering.
TEST_F(GtkWindowTest, AHandlerThatThrowsIsReportedAndTheWindowLivesOn) {
  TestMenu menu;
  int thrown = 0;
  // Counts before it throws, so the test can tell that the handler ran, apart from whether an
  // error was shown.
  const auto fail = [&thrown] {
    ++thrown;
    throw std::runtime_error("the handler failed");
  };
  menu.open->OnClick = [&](TObject*) { fail(); };
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  ASSERT_TRUE(X.Activate(top, kWait, Pump));
  struct Case {
    const char* what;
    bool menu;
    // arm puts the failing handler in place, act causes the event from outside. The menu cases arm
    // nothing, since Open... already has its handler.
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
    form->SetMenu(c.menu ? &menu.menu : nullptr);
    ASSERT_TRUE(Settled(top)) << Describe(top);
    // After settling, so that a resize from attaching or detaching the menu does not throw before
    // the answerer is there.
    c.arm();
    const int before = thrown;
    {
      // Watches for the error box and presses Return in it. The box runs inside the pump of the
      // waits below, so they may return just after it has closed.
      DialogAnswerer answer("Error");
      c.act();
      EXPECT_TRUE(xdriver::WaitFor([&] { return answer.found && thrown > before; }, kWait, Pump));
      EXPECT_TRUE(xdriver::WaitFor([&] { return answer.closedByKey.load(); }, kWait, Pump))
          << "no error shown, or it did not close";
    }
    // The failing handlers go before the menu is detached, as that may resize the form and would
    // throw again with nobody to answer.
    form->OnKeyDown = [this](TObject*, std::uint16_t& key, TShiftState shift) {
      keys.push_back(KeyPress{key, shift});
    };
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

TEST_F(GtkWindowTest, OpenDialogTakesATypedPath) {
  const testsupport::TempDir temp("xharness");
  const std::string dir = temp.Path().string();
  std::ofstream(dir + "/INTRO.BIK") << "x";
  std::ofstream(dir + "/credits.bik") << "x";
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  // A full name is taken as typed, capitals included. One without an extension gets the default
  // one: "credits" becomes "credits.bik".
  struct {
    std::string typed, chosen;
  } cases[] = {{dir + "/INTRO.BIK", dir + "/INTRO.BIK"}, {dir + "/credits", dir + "/credits.bik"}};
  for (const auto& c : cases) {
    TOpenDialog dialog(form.get());
    dialog.SetFilter(u"Bink video (*.bik)|*.bik|All files (*.*)|*.*");
    dialog.SetDefaultExt(u"bik");
    bool executed = false;
    {
      // Ctrl+L opens the location entry.
      DialogAnswerer answer("Open", c.typed, "ctrl+l");
      // Runs the dialog's own loop until the answerer is done with it; the block's end then joins
      // the thread before the results are looked at.
      executed = dialog.Execute();
      EXPECT_TRUE(answer.found);
    }
    EXPECT_TRUE(executed) << c.typed;
    EXPECT_EQ(StringToUtf8(dialog.FileName()), c.chosen);
  }
}

// A Latin-1 name, which cannot be typed: the dialog starts on it, and Return opens it. The name
// comes back as the same bytes.
TEST_F(GtkWindowTest, OpenDialogGivesBackANameThatIsNoUtf8) {
  const testsupport::TempDir temp("xharness");
  const std::string dir = temp.Path().string();
  // In Latin-1 one byte stands for each accented letter; 0xE9 followed by a space is not valid
  // UTF-8, so a conversion through UTF-8 would lose or refuse it.
  const std::string name = dir + "/caf\xE9 cr\xE8me.bik";
  std::ofstream(name) << "x";
  const XWindow top = ShowAndFind();
  ASSERT_NE(top, 0u);
  TOpenDialog dialog(form.get());
  dialog.SetFilter(u"Bink video (*.bik)|*.bik");
  dialog.SetDefaultExt(u"bik");
  dialog.SetFileName(FileNameToString(name));
  bool executed = false;
  {
    DialogAnswerer answer("Open");
    executed = dialog.Execute();
    EXPECT_TRUE(answer.found);
  }
  ASSERT_TRUE(executed);
  // StringToFileName undoes FileNameToString, so the comparison is byte for byte; StringToUtf8 is
  // meant for text and would not do here.
  EXPECT_EQ(StringToFileName(dialog.FileName()), name);
  EXPECT_TRUE(FileExists(dialog.FileName()));
}

TEST(GtkProgramTest, ClosesThroughItsMenuAndTheCloseButtonAndNeedsADisplay) {
  xdriver::Driver x;
  for (const bool byKey : {true, false}) {
    // A process of its own with its own loop, so the waits need no pump. Made anew in each round,
    // and ended by its destructor if a check leaves the test early.
    xdriver::Process program = xdriver::Launch(VIDORRA_XHARNESS_FORM, {"closing form"});
    const XWindow top = x.FindWindowByPid(program.Pid(), kWait);
    ASSERT_NE(top, 0u);
    EXPECT_EQ(x.Title(top), "closing form");
    ASSERT_TRUE(x.Activate(top, kWait));
    if (byKey) {
      x.Press("alt+F4");
    } else {
      // What the window manager's close button does.
      x.RequestClose(top);
    }
    const auto status = program.Wait(kWait);
    ASSERT_TRUE(status.has_value()) << (byKey ? "Alt+F4" : "close request");
    // It must have ended by itself with status 0; an end by a signal fails too.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
  const testsupport::TempDir temp("xharness");
  const std::string log = (temp.Path() / "stderr.txt").string();
  // The entry replaces the DISPLAY the child would inherit. The child must end by itself with a
  // failure status and leave its reason in the log, not wait or crash.
  xdriver::Process noDisplay = xdriver::Launch(VIDORRA_XHARNESS_FORM, {}, {{"DISPLAY", ""}}, log);
  const auto status = noDisplay.Wait(kWait);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  std::ifstream in(log);
  const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("cannot open the X display"), std::string::npos) << message;
}

// ---- Translations, no display needed. ----

TEST(GtkTranslateTest, KeyValuesBecomeVirtualKeys) {
  // Both cases of a letter give one key, as the shift state is carried apart. ISO_Left_Tab is what
  // Shift+Tab sends under X. F24 is 15 above F9, 0x78 + 15 = 0x87; keys with no counterpart, such
  // as eacute and F25, give 0.
  struct {
    unsigned keyval;
    std::uint16_t vk;
  } cases[] = {{GDK_KEY_o, 'O'},
               {GDK_KEY_O, 'O'},
               {GDK_KEY_a, 'A'},
               {GDK_KEY_z, 'Z'},
               {GDK_KEY_0, '0'},
               {GDK_KEY_9, '9'},
               {GDK_KEY_F1, VK_F1},
               {GDK_KEY_F4, VK_F4},
               {GDK_KEY_F11, VK_F11},
               {GDK_KEY_F24, 0x87},
               {GDK_KEY_Escape, VK_ESCAPE},
               {GDK_KEY_Return, VK_RETURN},
               {GDK_KEY_KP_Enter, VK_RETURN},
               {GDK_KEY_Tab, VK_TAB},
               {GDK_KEY_ISO_Left_Tab, VK_TAB},
               {GDK_KEY_space, VK_SPACE},
               {GDK_KEY_Left, VK_LEFT},
               {GDK_KEY_Up, VK_UP},
               {GDK_KEY_Right, VK_RIGHT},
               {GDK_KEY_Down, VK_DOWN},
               {GDK_KEY_BackSpace, VK_BACK},
               {GDK_KEY_Control_L, VK_CONTROL},
               {GDK_KEY_Alt_L, VK_MENU},
               {GDK_KEY_Shift_R, VK_SHIFT},
               {GDK_KEY_KP_5, 0x65},
               {GDK_KEY_Delete, 0x2E},
               {GDK_KEY_minus, 0xBD},
               {GDK_KEY_eacute, 0},
               {GDK_KEY_F25, 0}};
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromKeyval(c.keyval), c.vk) << c.keyval;
}

TEST(GtkTranslateTest, ModifiersBecomeShiftStates) {
  EXPECT_EQ(ShiftFromModifiers(0), 0u);
  EXPECT_EQ(ShiftFromModifiers(GDK_SHIFT_MASK), ssShift);
  // MOD1 is Alt on a usual X keyboard.
  EXPECT_EQ(ShiftFromModifiers(GDK_CONTROL_MASK | GDK_MOD1_MASK), ssCtrl | ssAlt);
  // If the locks counted, Ctrl+O would stop matching its shortcut as soon as Num Lock was on.
  EXPECT_EQ(ShiftFromModifiers(GDK_MOD2_MASK | GDK_LOCK_MASK), 0u) << "Num Lock and Caps Lock";
}

TEST(GtkTranslateTest, FilterGlobsIgnoreCase) {
  // Each letter becomes a pair of both cases while digits and wildcards stay. A set already in
  // brackets is copied whole, since brackets cannot be nested. "*.*" becomes "*" because on
  // Windows it also matches names without a dot.
  struct {
    const char* glob;
    const char* expected;
  } cases[] = {{"*.bik", "*.[bB][iI][kK]"},
               {"*.*", "*"},
               {"*", "*"},
               {"intro?.Bik", "[iI][nN][tT][rR][oO]?.[bB][iI][kK]"},
               {"*.[ab]1", "*.[ab]1"},
               {"*.mp4", "*.[mM][pP]4"}};
  for (const auto& c : cases) EXPECT_EQ(CaseInsensitiveGlob(c.glob), c.expected) << c.glob;
}

TEST(GtkTranslateTest, DefaultExtGoesOnANewNameWithoutExtension) {
  const testsupport::TempDir temp("xharness");
  const std::string dir = temp.Path().string();
  // Exists without an extension, so the name must be kept: adding one would point to another file.
  std::ofstream(dir + "/existing") << "x";
  EXPECT_EQ(WithDefaultExt(dir + "/intro", "bik"), dir + "/intro.bik");
  // An extension already there stays as written, capitals included.
  EXPECT_EQ(WithDefaultExt(dir + "/intro.BIK", "bik"), dir + "/intro.BIK");
  EXPECT_EQ(WithDefaultExt(dir + "/existing", "bik"), dir + "/existing") << "the file exists";
  EXPECT_EQ(WithDefaultExt(dir + "/intro", ""), dir + "/intro");
  EXPECT_EQ(WithDefaultExt("/a.dir/intro", "bik"), "/a.dir/intro.bik")
      << "a dot in a directory is no extension";
}
}  // namespace

// The environment is set before Initialize, since GTK and its libraries read it as they start. The
// last argument 0 of setenv keeps a value that is already set, so a caller can choose otherwise.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The file dialog stores its settings; the test session has no settings service.
  setenv("GSETTINGS_BACKEND", "memory", 0);
  // Nor an accessibility bus; its bridge would only wait for one (and keep memory for ever).
  setenv("NO_AT_BRIDGE", "1", 0);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
