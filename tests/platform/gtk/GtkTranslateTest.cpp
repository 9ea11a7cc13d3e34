// SPDX-License-Identifier: GPL-2.0-or-later
// The backend's pure translations of key values, modifiers, filter globs and default extensions.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

// clang-format off
// The layer first: GDK's headers define TRUE and FALSE as macros.
#include "GtkDialogs.h"
#include "Keys.h"
#include "WinApi.h"
#include <gdk/gdk.h>
// clang-format on

#include "TestSupport.h"

namespace {

// Holds the backend's translation functions to results written out beside their inputs, with no
// form shown and no loop run. Keys and globs go through tables whose failures name the input, and
// a wrong row does not stop the rows after it. Default extensions need a real directory, because
// their result depends on whether the named file exists.
TEST(GtkTranslateTest, KeyValuesBecomeVirtualKeys) {
  struct {
    unsigned keyval;
    // 0 means no virtual key: F24 is VK_F1 plus 23, 0x70 + 23 = 0x87, and F25 after it has none.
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
  EXPECT_EQ(ShiftFromModifiers(GDK_CONTROL_MASK | GDK_MOD1_MASK), ssCtrl | ssAlt);
  // GDK reports lock states in the same mask as held keys, so they must be dropped or a plain key
  // would look modified.
  EXPECT_EQ(ShiftFromModifiers(GDK_MOD2_MASK | GDK_LOCK_MASK), 0u) << "Num Lock and Caps Lock";
}

TEST(GtkTranslateTest, FilterGlobsIgnoreCase) {
  struct {
    const char* glob;
    // A letter becomes a set of both cases, while digits and wildcards pass through. "*.*" shrinks
    // to "*" so that names without a dot match too. A set already in the glob stays as written,
    // since sets cannot nest.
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
  // The temporary stream closes at the end of this statement, so the file is there before the
  // calls below.
  std::ofstream(dir + "/existing") << "x";
  EXPECT_EQ(WithDefaultExt(dir + "/intro", "bik"), dir + "/intro.bik");
  EXPECT_EQ(WithDefaultExt(dir + "/intro.BIK", "bik"), dir + "/intro.BIK");
  EXPECT_EQ(WithDefaultExt(dir + "/existing", "bik"), dir + "/existing") << "the file exists";
  // An empty default adds nothing, not even a dot.
  EXPECT_EQ(WithDefaultExt(dir + "/intro", ""), dir + "/intro");
  EXPECT_EQ(WithDefaultExt("/a.dir/intro", "bik"), "/a.dir/intro.bik")
      << "a dot in a directory is no extension";
}
}  // namespace
