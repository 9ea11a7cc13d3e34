// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's monitors as the X server shows them, with the work areas the window manager
// leaves beside a panel.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Forms.h"
#include "GtkWindowFixture.h"
#include "XDriver.h"

// For the failures' messages; found beside the type.
void PrintTo(const TMonitorRect& r, std::ostream* os) {
  *os << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
}

namespace {

TMonitorRect FromRect(const xdriver::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The monitors the session set, or the one screen, with the work areas beside its panel.
TEST(GtkScreenTest, MonitorsAreTheOutputsTheSessionSetWithTheirWorkAreas) {
  const std::vector<xdriver::Rect> session = xdriver::SessionMonitors();
  std::vector<xdriver::Rect> expected = session;
  if (expected.empty()) expected.push_back(xdriver::Driver().ScreenSize());
  ASSERT_EQ(Screen->MonitorCount(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("monitor " + std::to_string(i));
    const TMonitor m = Screen->Monitors(static_cast<int>(i));
    EXPECT_EQ(m.BoundsRect, FromRect(expected[i]));
    EXPECT_EQ(m.Primary, i == 0);
    // Where the session set a panel, the window manager has taken its strip off.
    if (!session.empty()) {
      EXPECT_EQ(m.WorkareaRect, FromRect(xdriver::LessThePanel(expected[i])));
    }
  }
}

}  // namespace
