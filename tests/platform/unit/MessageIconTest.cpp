// SPDX-License-Identifier: GPL-2.0-or-later
// The one table between a message box's MB_ICON* bits and the layer's icons.
#include <gtest/gtest.h>

#include "WinApi.h"
#include "common/Native.h"

namespace {
TEST(MessageIconTest, ReadsTheIconBitsOfAMessageBoxType) {
  const struct {
    UINT type;
    TMessageIcon icon;
  } cases[] = {
      {MB_OK, TMessageIcon::None},
      {MB_OK | MB_ICONERROR, TMessageIcon::Error},
      {0x20, TMessageIcon::Question},
      {0x30, TMessageIcon::Warning},
      {MB_OK | MB_ICONINFORMATION, TMessageIcon::Information},
      // Other bits beside the icon's do not change it.
      {0x1000 | 0x40 | 0x1, TMessageIcon::Information},
      // Bits that name no icon the layer knows.
      {0x50, TMessageIcon::None},
      {0xF0, TMessageIcon::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MessageBoxIcon(c.type), c.icon);
  }
}

TEST(MessageIconTest, EachIconHasTheBitsThatReadAsIt) {
  EXPECT_EQ(MessageBoxIconBits(TMessageIcon::None), 0U);
  for (const TMessageIcon icon : {TMessageIcon::Error, TMessageIcon::Question,
                                  TMessageIcon::Warning, TMessageIcon::Information}) {
    const UINT bits = MessageBoxIconBits(icon);
    EXPECT_NE(bits, 0U);
    EXPECT_EQ(bits & ~0xF0U, 0U);
    EXPECT_EQ(MessageBoxIcon(bits), icon);
  }
}
}  // namespace
