// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+O under keyboard layouts whose O key gives no Latin letter, in a session of its own.
#include "ProgramFixture.h"

namespace {

using namespace programtest;

// A keyboard layout of the session, and the symbol the O key gives under it.
struct Layout {
  const char* layouts;  // as setxkbmap takes them
  int group;            // the one the keyboard is in
  const char* oKey;
};
void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.layouts << " in group " << layout.group << ", the O key " << layout.oKey;
}

// The layout is the session's, so this suite has a session of its own.
class ProgramLayoutTest : public ProgramTest, public ::testing::WithParamInterface<Layout> {
 protected:
  // Whatever runs the suite, the session gets its layout and group back.
  void TearDown() override {
    ProgramTest::TearDown();
    if (FSaved.empty()) return;
    EXPECT_EQ(std::system(("setxkbmap " + FSaved).c_str()), 0) << "setxkbmap " << FSaved;
    Display* display = static_cast<Display*>(X.NativeDisplay());
    XkbLockGroup(display, XkbUseCoreKbd, FSavedGroup);
    XSync(display, False);
  }

  // The layout, then the group locked, as the desktop's layout switch locks it; true once the
  // server has the O key giving oKey.
  bool Choose(const Layout& layout) {
    if (!Save()) return false;
    const std::string command = std::string("setxkbmap -layout ") + layout.layouts;
    if (std::system(command.c_str()) != 0) {
      ADD_FAILURE() << command << " failed";
      return false;
    }
    Display* display = static_cast<Display*>(X.NativeDisplay());
    XkbLockGroup(display, XkbUseCoreKbd, layout.group);
    XSync(display, False);
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const KeySym oKey = XStringToKeysym(layout.oKey);
    const KeyCode code = XKeysymToKeycode(display, oKey);
    EXPECT_EQ(state.group, layout.group);
    EXPECT_EQ(XkbKeycodeToKeysym(display, code, layout.group, 0), oKey)
        << "the key does not give " << layout.oKey;
    return state.group == layout.group && code != 0;
  }

  // Ctrl with the O key brings up the Open dialog, which Escape closes again.
  void CtrlOOpens(const std::string& when) {
    ASSERT_TRUE(X.Activate(top, kWait));
    X.Press(std::string("ctrl+") + GetParam().oKey);
    const XWindow dialog = X.FindWindowByTitle("Open", kWait);
    ASSERT_NE(dialog, 0u) << "Ctrl with the O key opened nothing " << when;
    Screenshot(std::string("layout-") + Name(GetParam()) + "-" + when);
    ASSERT_TRUE(X.Activate(dialog, kWait));
    X.Press("Escape");
    EXPECT_TRUE(xdriver::WaitFor([&] { return X.FindWindowByTitle("Open", 0s) == 0; }, kWait))
        << "the dialog stayed " << when;
  }

  // The session's layouts, variants and options as setxkbmap takes them, and its group.
  bool Save() {
    FILE* query = popen("setxkbmap -query", "r");
    if (query == nullptr) return false;
    std::string layouts, variants, options;
    char line[512];
    while (std::fgets(line, sizeof line, query) != nullptr) {
      std::istringstream in(line);
      std::string name, value;
      in >> name >> value;
      if (name == "layout:") layouts = value;
      if (name == "variant:") variants = value;
      if (name == "options:") options = value;
    }
    const bool ran = pclose(query) == 0;
    EXPECT_TRUE(ran && !layouts.empty()) << "setxkbmap -query told no layout";
    if (!ran || layouts.empty()) return false;
    FSaved = "-layout '" + layouts + "' -variant '" + variants + "' -option ''";
    if (!options.empty()) FSaved += " -option '" + options + "'";
    XkbStateRec state{};
    XkbGetState(static_cast<Display*>(X.NativeDisplay()), XkbUseCoreKbd, &state);
    FSavedGroup = state.group;
    return true;
  }

  std::string FSaved;
  int FSavedGroup = 0;

  static std::string Name(const Layout& layout) {
    std::string name = std::string(layout.layouts) + "-group" + std::to_string(layout.group);
    for (char& c : name)
      if (c == ',') c = '-';
    return name;
  }
};

TEST_P(ProgramLayoutTest, CtrlWithTheOKeyOpensWindowedAndInFullScreen) {
  const XWindow drawing = IdleDrawing();
  ASSERT_NE(drawing, 0u) << "no client area at the designed size";
  ASSERT_TRUE(Choose(GetParam()));

  CtrlOOpens("windowed");
  X.Press("F11");
  ASSERT_TRUE(xdriver::WaitFor([&] { return FullScreen(drawing); }, kWait))
      << xdriver::ToString(X.OuterGeometry(top));
  CtrlOOpens("fullscreen");
  EXPECT_TRUE(FullScreen(drawing)) << "the dialog ended full screen";
  ASSERT_TRUE(X.Activate(top, kWait));
  X.Press("Escape");
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Decorated(top) && !FullScreen(drawing); }, kWait));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
}

// Alone, the layout has no Latin group: the key's place on a US keyboard counts. Beside a Latin
// layout, the key's letter there does.
INSTANTIATE_TEST_SUITE_P(Layouts, ProgramLayoutTest,
                         ::testing::Values(Layout{"ru", 0, "Cyrillic_shcha"},
                                           Layout{"us,ru", 1, "Cyrillic_shcha"},
                                           Layout{"gr", 0, "Greek_omicron"},
                                           Layout{"us,gr", 1, "Greek_omicron"}),
                         [](const ::testing::TestParamInfo<Layout>& param) {
                           std::string name;
                           for (const char* c = param.param.layouts; *c != '\0'; ++c)
                             name += *c == ',' ? '_' : *c;
                           return name;
                         });

}  // namespace
