// SPDX-License-Identifier: GPL-2.0-or-later
// The aspect-ratio rule, driven as the user's resizes through the window system.
#include <algorithm>
#include <vector>

#include "FormFixture.h"

namespace window_test {
namespace {

struct AspectCase {
  const char* name;
  int videoWidth, videoHeight;
  int draggedWidth, draggedHeight;  // the client size the user drags to
  int clientWidth, clientHeight;    // what the window ends with
};

class AspectResizeTest : public WindowTest, public ::testing::WithParamInterface<AspectCase> {
 protected:
  void ConfigureWindowSystem() override { headless::SetDesktop(0, 0, 1920, 1200); }
};

TEST_P(AspectResizeTest, UserResizeIsCorrectedToTheVideosShape) {
  const AspectCase& c = GetParam();
  PretendPlaying(c.videoWidth, c.videoHeight);
  const int left = form->Left(), top = form->Top();
  headless::UserResizeClient(*form, c.draggedWidth, c.draggedHeight);
  EXPECT_EQ(form->ClientWidth(), c.clientWidth);
  EXPECT_EQ(form->ClientHeight(), c.clientHeight);
  // The window system was told, and the window did not move.
  const headless::WindowState native = NativeState();
  EXPECT_EQ(native.ClientWidth, c.clientWidth);
  EXPECT_EQ(native.ClientHeight, c.clientHeight);
  EXPECT_EQ(form->Left(), left);
  EXPECT_EQ(form->Top(), top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AspectResizeTest,
    ::testing::Values(
        AspectCase{"TooWideGetsTaller", 640, 480, 800, 480, 800, 600},
        AspectCase{"TooNarrowGetsWider", 640, 480, 400, 480, 640, 480},
        AspectCase{"RightShapeStays", 640, 480, 800, 600, 800, 600},
        // 719 x 0.5625 = 404.4375.
        AspectCase{"NearestBelow", 720, 405, 719, 400, 719, 404},
        // 712 x 0.5625 = 400.5: the even neighbour.
        AspectCase{"HalfGoesToEven", 640, 360, 712, 300, 712, 400},
        // 714 x 0.5625 = 401.625 gives 402; on the resize that raises, 714 x 402 is too narrow
        // (402 x 16 / 9 = 714.67), so the width becomes 715; 715 x 402 is then right.
        AspectCase{"RunsAgainOnItsOwnResize", 640, 360, 714, 300, 715, 402},
        AspectCase{"TallVideo", 480, 640, 600, 600, 600, 800}),
    [](const ::testing::TestParamInfo<AspectCase>& row) { return std::string(row.param.name); });

TEST_F(WindowTest, NothingIsCorrectedWithoutAFile) {
  form->FVideoWidth = 640;
  form->FVideoHeight = 480;
  headless::UserResizeClient(*form, 800, 480);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 480);
}

TEST_F(WindowTest, NothingIsCorrectedWithoutAVideoSize) {
  struct Size {
    int width, height;
  };
  int width = 800;
  for (const Size video : std::vector<Size>{{0, 480}, {640, 0}, {-640, 480}, {640, -480}}) {
    SCOPED_TRACE(testing::Message() << video.width << " x " << video.height);
    PretendPlaying(video.width, video.height);
    // A new size each time, so each one is a resize.
    width += 10;
    headless::UserResizeClient(*form, width, 480);
    EXPECT_EQ(form->ClientWidth(), width);
    EXPECT_EQ(form->ClientHeight(), 480);
  }
}

TEST_F(WindowTest, NothingIsCorrectedInFullScreen) {
  PretendPlaying(640, 480);
  form->FullscreenMenuItem->Click();
  ASSERT_EQ(form->Menu(), nullptr);
  // The desktop is 4:3 like the video; a window system that gives another size is left alone.
  headless::UserResizeClient(*form, 1000, 500);
  EXPECT_EQ(form->ClientWidth(), 1000);
  EXPECT_EQ(form->ClientHeight(), 500);
}

TEST_F(WindowTest, NothingIsCorrectedWhenMinimised) {
  PretendPlaying(640, 480);
  struct Size {
    int width, height;
  };
  for (const Size client : std::vector<Size>{{0, 0}, {0, 300}, {300, 0}}) {
    SCOPED_TRACE(testing::Message() << client.width << " x " << client.height);
    headless::UserResizeClient(*form, client.width, client.height);
    EXPECT_EQ(form->ClientWidth(), client.width);
    EXPECT_EQ(form->ClientHeight(), client.height);
  }
}

// Maximised, the window has the work area's shape, which the rule leaves alone (the player
// letterboxes); restored, it has its shape from before again, and the rule is back.
TEST_F(WindowTest, AMaximisedWindowIsLeftAloneAndRestoresToTheVideosShape) {
  headless::SetWorkArea(0, 0, 1024, 728);
  PretendPlaying(640, 480);
  headless::UserResizeClient(*form, 800, 480);
  ASSERT_EQ(form->ClientHeight(), 600);
  const Bounds before = BoundsOf(*form);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    headless::UserMaximize(*form);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(BoundsOf(*form), (Bounds{0, 0, 1024, 728}));
    const headless::WindowState native = NativeState();
    EXPECT_EQ((Bounds{native.Left, native.Top, native.Width, native.Height}),
              (Bounds{0, 0, 1024, 728}));
    headless::UserRestore(*form);
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(BoundsOf(*form), before);
    EXPECT_EQ(form->ClientWidth(), 800);
  }
  headless::UserResizeClient(*form, 900, 600);
  EXPECT_EQ(form->ClientHeight(), 675) << "the rule no longer acts after a restore";
}

// 1280 x 1024 beside a 1024 x 768 monitor with a 40-pixel panel at its bottom, and a menu bar
// that holds the client 100 wide. A video eight times as tall as wide then needs a client 800
// high: room on the primary monitor, none on the second, where the window would grow past the
// panel and the edge; there the size stays and the player letterboxes.
struct MonitorResizeCase {
  const char* name;
  int left, top;  // where the window is
  int videoWidth, videoHeight;
  int draggedWidth, draggedHeight;
  int clientWidth, clientHeight;
};

class MonitorResizeTest : public WindowTest,
                          public ::testing::WithParamInterface<MonitorResizeCase> {
 protected:
  void ConfigureWindowSystem() override {
    headless::Frame frame;
    frame.MinClientWidth = 100;
    headless::SetFrame(frame);
    headless::SetMonitors({{0, true, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
                           {1, false, {1280, 0, 1024, 768}, {1280, 0, 1024, 728}}});
  }
};

TEST_P(MonitorResizeTest, TheRoomIsTheWorkAreaOfTheWindowsMonitor) {
  const MonitorResizeCase& c = GetParam();
  form->SetBounds(c.left, c.top, form->Width(), form->Height());
  PretendPlaying(c.videoWidth, c.videoHeight);
  headless::UserResizeClient(*form, c.draggedWidth, c.draggedHeight);
  EXPECT_EQ(form->ClientWidth(), c.clientWidth);
  EXPECT_EQ(form->ClientHeight(), c.clientHeight);
  EXPECT_EQ(form->Left(), c.left);
  EXPECT_EQ(form->Top(), c.top);
  const TMonitorRect work = form->Monitor().WorkareaRect;
  EXPECT_LE(form->Top() + form->Height(), work.Top + work.Height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorResizeTest,
    ::testing::Values(MonitorResizeCase{"TallVideoOnThePrimaryGetsItsShape", 100, 0, 128, 1024, 100,
                                        660, 100, 800},
                      MonitorResizeCase{"TallVideoOnTheSmallerSecondStays", 1400, 0, 128, 1024, 100,
                                        660, 100, 660},
                      MonitorResizeCase{"OrdinaryVideoOnTheSecondGetsItsShape", 1400, 0, 640, 480,
                                        800, 480, 800, 600}),
    [](const ::testing::TestParamInfo<MonitorResizeCase>& row) {
      return std::string(row.param.name);
    });

TEST_F(WindowTest, StoppingPlaybackEndsTheCorrection) {
  PretendPlaying(640, 480);
  form->CloseMenuItem->Click();
  headless::UserResizeClient(*form, 800, 480);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 480);
}

// A window system that will not grant the size the rule asks for answers with the size it
// keeps; the rule must leave it at that instead of asking again and again.
class ClampTest : public WindowTest {
 protected:
  void ConfigureWindowSystem() override { headless::SetDesktop(0, 0, 1920, 1200); }
  // Counts the rule's runs, and how deep they nest inside each other.
  void CountRuns() {
    form->OnResize = [this](TObject* sender) {
      ++runs;
      ++depth;
      maxDepth = std::max(maxDepth, depth);
      if (runs < 1000) form->FormResize(sender);
      --depth;
    };
  }
  int runs = 0, depth = 0, maxDepth = 0;
};

TEST_F(ClampTest, SizeLimitEndsTheCorrectionAtTheLimit) {
  PretendPlaying(640, 480);
  const int frameHeight = form->Height() - form->ClientHeight();
  // Room for a client area 540 high, where 800 wide wants 600.
  headless::SetClamp(headless::SizeLimits({100, 100}, {1920, 540 + frameHeight}));
  CountRuns();
  headless::UserResizeClient(*form, 800, 480);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 540);
  EXPECT_EQ(NativeState().ClientHeight, 540);
  EXPECT_LT(runs, 20);
  EXPECT_LT(maxDepth, 10);
}

TEST_F(ClampTest, RefusedSizeIsLeftAsTheWindowSystemKeepsIt) {
  PretendPlaying(640, 480);
  headless::UserResizeClient(*form, 400, 480);
  ASSERT_EQ(form->ClientWidth(), 640);
  headless::SetClamp(headless::RefuseResize());
  CountRuns();
  headless::UserResizeClient(*form, 800, 480);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 480);
  EXPECT_EQ(NativeState().ClientHeight, 480);
  EXPECT_LT(runs, 20);
  EXPECT_LT(maxDepth, 10);
}

TEST_F(ClampTest, LateAnswerWithAnotherSizeIsNotFoughtForEver) {
  // A window system that answers later: the model took 800 x 600 at once, then the window
  // manager reports the size it really gave, again after every request.
  PretendPlaying(640, 480);
  headless::UserResizeClient(*form, 800, 480);
  ASSERT_EQ(form->ClientHeight(), 600);
  const int frameWidth = form->Width() - form->ClientWidth();
  const int frameHeight = form->Height() - form->ClientHeight();
  auto report = [&](int clientWidth, int clientHeight) {
    FormBackend::NativeBoundsChanged(*form, form->Left(), form->Top(), clientWidth + frameWidth,
                                     clientHeight + frameHeight, clientWidth, clientHeight);
  };
  CountRuns();
  std::vector<int> heights;
  for (int answer = 0; answer < 8; ++answer) {
    report(800, 550);
    heights.push_back(form->ClientHeight());
  }
  // Asked again a few times (the refusal might have been for a moment only); then the size the
  // window manager gives is kept.
  const auto kept = std::find(heights.begin(), heights.end(), 550);
  ASSERT_NE(kept, heights.end()) << "asked for 600 on every answer";
  EXPECT_LE(kept - heights.begin(), 3);
  EXPECT_TRUE(std::all_of(kept, heights.end(), [](int h) { return h == 550; }));
  EXPECT_LT(runs, 20);

  // A resize the user makes afterwards is corrected as ever.
  headless::SetClamp({});
  headless::UserResizeClient(*form, 700, 480);
  EXPECT_EQ(form->ClientWidth(), 700);
  EXPECT_EQ(form->ClientHeight(), 525);
}

TEST_F(ClampTest, RefusalForAMomentIsAskedAgain) {
  // A window manager that ignores requests while the user still holds the frame answers the
  // correction with the size the user dragged to; once the drag is over it grants it.
  PretendPlaying(640, 480);
  headless::UserResizeClient(*form, 800, 480);
  ASSERT_EQ(form->ClientHeight(), 600);
  const int frameWidth = form->Width() - form->ClientWidth();
  const int frameHeight = form->Height() - form->ClientHeight();
  FormBackend::NativeBoundsChanged(*form, form->Left(), form->Top(), 800 + frameWidth,
                                   480 + frameHeight, 800, 480);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 600);
  EXPECT_EQ(NativeState().ClientHeight, 600);
}

TEST_F(ClampTest, CorrectionWithinTheLimitsIsKept) {
  PretendPlaying(640, 480);
  headless::SetClamp(headless::SizeLimits({100, 100}, {1920, 1200}));
  CountRuns();
  headless::UserResizeClient(*form, 800, 480);
  EXPECT_EQ(form->ClientWidth(), 800);
  EXPECT_EQ(form->ClientHeight(), 600);
  // Dragging the same way twice is corrected both times.
  headless::UserResizeClient(*form, 800, 500);
  EXPECT_EQ(form->ClientHeight(), 600);
  headless::UserResizeClient(*form, 1000, 600);
  EXPECT_EQ(form->ClientHeight(), 750);
}

}  // namespace
}  // namespace window_test
