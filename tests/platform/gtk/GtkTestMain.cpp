// SPDX-License-Identifier: GPL-2.0-or-later
// The program the GTK backend's window suites run in: the application set up once, on the
// session's display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The file dialog stores its settings; the test session has no settings service.
  setenv("GSETTINGS_BACKEND", "memory", 0);
  // Nor an accessibility bus; its bridge would only wait for one (and keep memory for ever).
  setenv("NO_AT_BRIDGE", "1", 0);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
