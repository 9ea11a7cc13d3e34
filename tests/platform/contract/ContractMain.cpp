// SPDX-License-Identifier: GPL-2.0-or-later
// The backend is initialised once, as a program would, before any test runs.
#include <gtest/gtest.h>

#include "Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
