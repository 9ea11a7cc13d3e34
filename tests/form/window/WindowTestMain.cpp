// SPDX-License-Identifier: GPL-2.0-or-later
// The application is set up once, as the program's entry sets it up, before any test runs.
#include <gtest/gtest.h>

#include "Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  Application->SetMainFormOnTaskbar(true);
  Application->SetTitle(u"Vidorra");
  return RUN_ALL_TESTS();
}
