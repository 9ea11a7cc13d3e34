// SPDX-License-Identifier: GPL-2.0-or-later
// The dialogs' contract: what a backend cannot show as asked, it refuses loudly.
#include <gtest/gtest.h>

#include "Dialogs.h"

TEST(DialogsContract, MessageDlgRefusesButtonsOtherThanOk) {
  // The OK button alone is offered; a box that showed OK for "Yes/No" would answer for the user.
  constexpr TMsgDlgButtons mbYesNo = 3;
  for (const TMsgDlgButtons buttons : {mbYesNo, mbOK | 1u, 0u}) {
    EXPECT_THROW(MessageDlg(u"Sure?", mtConfirmation, buttons, 0), Exception) << buttons;
  }
}
