// SPDX-License-Identifier: GPL-2.0-or-later
// The aspect rule's arithmetic: which side grows, and how it rounds.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <vector>

#include "AspectRatio.h"

namespace {

struct FitCase {
  int videoWidth, videoHeight;
  int clientWidth, clientHeight;
  int fittedWidth, fittedHeight;
};

TEST(AspectRatioTest, GrowsTheShortSideToTheVideosRatio) {
  const std::vector<FitCase> cases = {
      // Too wide: the height follows the width.
      {640, 480, 800, 480, 800, 600},
      // Too narrow: the width follows the height.
      {640, 480, 400, 480, 640, 480},
      // Equal ratios: the height is set to what it is.
      {640, 480, 800, 600, 800, 600},
      {640, 480, 640, 480, 640, 480},
      // 1.7778 < 1.7975: the height, round(404.4375).
      {720, 405, 719, 400, 719, 404},
      // 400.5: the even neighbour below.
      {640, 360, 712, 300, 712, 400},
      // 401.5: the even neighbour above.
      {640, 360, 714, 300, 714, 402},
      // Width from height: 300 x 4 / 3 = 400 exactly; 301 x 4 / 3 = 401.33.
      {640, 480, 100, 300, 400, 300},
      {640, 480, 100, 301, 401, 301},
      // 3 x 2.5 = 7.5 goes to 8; 5 x 2.5 = 12.5 goes to 12.
      {5, 2, 1, 3, 8, 3},
      {5, 2, 1, 5, 12, 5},
      // One pixel of client area.
      {640, 480, 1, 1, 1, 1},  // 1 x 0.75 rounds to 1
      {16, 9, 1, 1, 2, 1},     // 1.78 rounds to 2
      // A tall video.
      {480, 640, 600, 600, 600, 800},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "video " << c.videoWidth << " x " << c.videoHeight
                                    << ", client " << c.clientWidth << " x " << c.clientHeight);
    int width = c.clientWidth, height = c.clientHeight;
    FitClientToVideo(c.videoWidth, c.videoHeight, width, height);
    EXPECT_EQ(width, c.fittedWidth);
    EXPECT_EQ(height, c.fittedHeight);
  }
}

TEST(AspectRatioTest, NeverShrinks) {
  for (int clientWidth = 1; clientWidth <= 300; clientWidth += 7) {
    for (int clientHeight = 1; clientHeight <= 300; clientHeight += 11) {
      int width = clientWidth, height = clientHeight;
      FitClientToVideo(720, 405, width, height);
      EXPECT_GE(width, clientWidth);
      EXPECT_GE(height, clientHeight);
      // One side at most changes.
      EXPECT_TRUE(width == clientWidth || height == clientHeight);
    }
  }
}

TEST(AspectRatioTest, ComputesInExtendedPrecision) {
  // Exact halves whose ratio double cannot hold closely enough: in double the products land
  // just off the half and round the other way (32303 and 42455).
  const std::vector<FitCase> cases = {
      {752, 438, 55460, 32000, 55460, 32302},  // 55460 x 438 / 752 = 32302.5
      {20, 41, 20710, 40000, 20710, 42456},    // 20710 x 41 / 20 = 42455.5
  };
  for (const FitCase& c : cases) {
    int width = c.clientWidth, height = c.clientHeight;
    FitClientToVideo(c.videoWidth, c.videoHeight, width, height);
    EXPECT_EQ(width, c.fittedWidth);
    EXPECT_EQ(height, c.fittedHeight);
  }
}

TEST(AspectRatioTest, HugeResultIsHeldAtTheTopOfTheRange) {
  int width = 1, height = INT_MAX;
  FitClientToVideo(INT_MAX, 1, width, height);
  EXPECT_EQ(width, INT_MAX);
  EXPECT_EQ(height, INT_MAX);
}

TEST(AspectRatioTest, ProgramLeavesTheDefaultRoundingMode) {
  // The halves-to-even results above rely on it.
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
