// SPDX-License-Identifier: GPL-2.0-or-later
// A plain form in a program of its own: how it ends, and what it does without a display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

#include "GtkWindowFixture.h"
#include "TestSupport.h"
#include "XDriver.h"

using namespace gtkwindowtest;

namespace {

// The form program is run three times: ended by Alt+F4, ended by a close request, and started with
// an empty DISPLAY. The first two must exit with status 0, the last with another status and a
// message.
TEST(GtkProgramTest, ClosesThroughItsMenuAndTheCloseButtonAndNeedsADisplay) {
  xdriver::Driver x;
  for (const bool byKey : {true, false}) {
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
    // A status must exist before it is taken apart below. WIFEXITED comes first there, since
    // WEXITSTATUS means something only after a normal exit; a death by signal fails too.
    ASSERT_TRUE(status.has_value()) << (byKey ? "Alt+F4" : "close request");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
  const testsupport::TempDir temp("xharness");
  const std::string log = (temp.Path() / "stderr.txt").string();
  xdriver::Process noDisplay = xdriver::Launch(VIDORRA_XHARNESS_FORM, {}, {{"DISPLAY", ""}}, log);
  const auto status = noDisplay.Wait(kWait);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  // Opened only after Wait has given a status, so the log already holds what the program wrote
  // before it ended.
  std::ifstream in(log);
  const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("cannot open the X display"), std::string::npos) << message;
}
}  // namespace
