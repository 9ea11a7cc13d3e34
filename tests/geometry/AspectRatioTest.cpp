// SPDX-License-Identifier: GPL-2.0-or-later
// The aspect rule's arithmetic: which side grows, and how it rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <climits>
#include <random>
#include <vector>

#include "WindowGeometry.h"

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

struct WorkAreaCase {
  const char* what;
  int videoWidth, videoHeight;
  int minWidth;
  int clientWidth, clientHeight;
};

// A 1024 x 768 work area and a frame of 2 x 60 (borders, caption and menu bar): a room of
// 1022 x 708 for the client.
TEST(WindowFitTest, NarrowAndFlatVideosStayOnTheScreen) {
  const WorkAreaCase cases[] = {
      // The shape at the smallest width would be 87 x 11136: the client is the smallest width by
      // the largest height, and the player letterboxes.
      {"16 x 2048", 16, 2048, 87, 87, 708},
      {"64 x 2048", 64, 2048, 87, 87, 708},
      {"1 x 2048", 1, 2048, 1, 1, 708},
      {"1 x 2048 with a smallest width", 1, 2048, 87, 87, 708},
      // Narrower than the window may be, but of a shape that fits at the smallest width.
      {"40 x 100", 40, 100, 87, 87, 218},
      // Flat: 1022 x 8, and up to 5 less wide, the rule widens to 1024; 7 high is the most.
      {"2048 x 16", 2048, 16, 87, 896, 7},
      // One pixel high at most, never 0: the rule then wants 2048 wide, which does not fit.
      {"2048 x 1", 2048, 1, 87, 1022, 1},
      // Before, the largest of this shape was 471 x 50, which the rule widens to 472.
      {"3284 x 348", 3284, 348, 1, 1022, 108},
  };
  for (const WorkAreaCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TVideoFit fit = FitVideoToWorkArea({.Video = {c.videoWidth, c.videoHeight},
                                              .Client = {300, 200},
                                              .Frame = {2, 60},
                                              .WorkArea = {1024, 768},
                                              .Smallest = {c.minWidth, 1}});
    EXPECT_TRUE(fit.Fitted);
    const int width = fit.ClientWidth, height = fit.ClientHeight;
    EXPECT_EQ(width, c.clientWidth);
    EXPECT_EQ(height, c.clientHeight);
    // The rule as the window applies it leaves the size as it is.
    const TClientLimits limits = ClientLimits(c.minWidth, 1, 2, 60, 1024, 768);
    int keptWidth = width, keptHeight = height;
    CorrectClientToVideo(c.videoWidth, c.videoHeight, limits, keptWidth, keptHeight);
    EXPECT_EQ(keptWidth, width);
    EXPECT_EQ(keptHeight, height);
  }
}

TEST(WindowFitTest, TheCaseOfTheOldRoundingIsKeptByTheRule) {
  // 487 x 479 with no frame: the largest of the shape kept as it is.
  const TVideoFit fit = FitVideoToWorkArea({.Video = {3284, 348},
                                            .Client = {300, 200},
                                            .Frame = {0, 0},
                                            .WorkArea = {487, 479},
                                            .Smallest = {1, 1}});
  ASSERT_TRUE(fit.Fitted);
  const int width = fit.ClientWidth, height = fit.ClientHeight;
  int keptWidth = width, keptHeight = height;
  FitClientToVideo(3284, 348, keptWidth, keptHeight);
  EXPECT_EQ(keptWidth, width);
  EXPECT_EQ(keptHeight, height);
  EXPECT_LE(width, 487);
  EXPECT_GE(width, 487 - 10) << "not the largest of the shape";
}

// Over random videos, screens, frames and smallest sizes: the fitted client lies, frame
// included, inside the work area whenever the smallest window does; it is never below the
// smallest size; and the aspect rule keeps it.
TEST(WindowFitTest, RandomVideosFitTheWorkAreaAndKeepTheirShape) {
  std::mt19937 random(20261221);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int kept = 0, letterboxed = 0;
  for (int i = 0; i < 300000; ++i) {
    // Sizes of every magnitude: a few pixels to far beyond any screen.
    const auto size = [&] { return pick(0, 3) == 0 ? pick(1, 64) : pick(1, 1 << pick(4, 16)); };
    const int videoWidth = size(), videoHeight = size();
    const int frameWidth = pick(0, 20), frameHeight = pick(0, 80);
    const int areaWidth = pick(50, 4000), areaHeight = pick(50, 3000);
    const int minWidth = pick(0, 3) == 0 ? 0 : pick(1, 150), minHeight = pick(0, 1) * pick(1, 40);
    const TVideoFit fit = FitVideoToWorkArea({.Video = {videoWidth, videoHeight},
                                              .Client = {300, 200},
                                              .Frame = {frameWidth, frameHeight},
                                              .WorkArea = {areaWidth, areaHeight},
                                              .Smallest = {minWidth, minHeight}});
    const bool fitted = fit.Fitted;
    const int width = fit.ClientWidth, height = fit.ClientHeight;
    SCOPED_TRACE(testing::Message() << "video " << videoWidth << " x " << videoHeight << ", area "
                                    << areaWidth << " x " << areaHeight << ", frame " << frameWidth
                                    << " x " << frameHeight << ", smallest " << minWidth << " x "
                                    << minHeight << ": " << width << " x " << height);
    ASSERT_GE(width, std::max(minWidth, 1));
    ASSERT_GE(height, std::max(minHeight, 1));
    if (std::max(minWidth, 1) + frameWidth <= areaWidth) {
      ASSERT_LE(width + frameWidth, areaWidth);
    }
    if (std::max(minHeight, 1) + frameHeight <= areaHeight) {
      ASSERT_LE(height + frameHeight, areaHeight);
    }
    if (!fitted) {
      ASSERT_EQ(width, videoWidth);
      ASSERT_EQ(height, videoHeight);
    }
    const TClientLimits limits =
        ClientLimits(minWidth, minHeight, frameWidth, frameHeight, areaWidth, areaHeight);
    int ruleWidth = width, ruleHeight = height;
    CorrectClientToVideo(videoWidth, videoHeight, limits, ruleWidth, ruleHeight);
    ASSERT_EQ(ruleWidth, width);
    ASSERT_EQ(ruleHeight, height);
    int shapeWidth = width, shapeHeight = height;
    FitClientToVideo(videoWidth, videoHeight, shapeWidth, shapeHeight);
    (shapeWidth == width && shapeHeight == height ? kept : letterboxed)++;
  }
  // Both kinds were met: most keep the shape, the extreme ones are letterboxed.
  EXPECT_GT(kept, 0);
  EXPECT_GT(letterboxed, 0);
}

TEST(AspectRatioTest, ProgramLeavesTheDefaultRoundingMode) {
  // The halves-to-even results above rely on it.
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
