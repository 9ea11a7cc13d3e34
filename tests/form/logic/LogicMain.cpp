// SPDX-License-Identifier: GPL-2.0-or-later
// The backend is initialised once, as a program would, before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Forms.h"
#include "StandinProtocol.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The headless windows' handles are made up: the stand-in must not look for them on a real
  // display, where one might name some other program's window.
  static std::string setting = std::string(standin::HeadlessVariable) + "=1";
  putenv(setting.data());
  Application->Initialize();
  return RUN_ALL_TESTS();
}
