// SPDX-License-Identifier: GPL-2.0-or-later
// Every handle the program gets for a player run is given back: a hundred opens leave as many
// handles open as before. A forgotten handle costs nothing visible at once (the child is reaped
// either way), so only the layer's own count shows it.
#include <optional>

#include "FormFixture.h"
#ifdef __linux__
#include "platform/posix/HandleCount.h"
#endif

namespace {

constexpr int kOpens = 100;

// Wine's GetProcessHandleCount answers 0 whatever is open, so Windows builds cannot tell.
std::optional<std::size_t> OpenHandles() {
#ifdef __linux__
  return PosixOpenHandleCount();
#else
  return std::nullopt;
#endif
}

struct ProbeRun {
  const char* name;
  std::vector<std::string> fixture;
  bool result;
};

void PrintTo(const ProbeRun& run, std::ostream* out) { *out << run.name; }

class ProbeHandleTest : public PlayFormTest, public ::testing::WithParamInterface<ProbeRun> {};

TEST_P(ProbeHandleTest, ProbesGiveBackTheirHandles) {
  const auto before = OpenHandles();
  if (!before) GTEST_SKIP() << "this platform's handles cannot be counted here";
  const String path = Fixture("v.bik", GetParam().fixture);
  for (int i = 0; i < kOpens; ++i) {
    ASSERT_EQ(Form->ProbeFile(path), GetParam().result) << "run " << i;
    headless::Reset();
  }
  EXPECT_EQ(OpenHandles(), before) << "after " << kOpens << " probes";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProbeHandleTest,
    ::testing::Values(
        ProbeRun{"answers", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480"}, true},
        ProbeRun{"fails", {"line ID_VIDEO_WIDTH=640", "exit 1"}, false},
        ProbeRun{"crashes", {"line ID_VIDEO_WIDTH=640", "crash"}, false},
        ProbeRun{"says nothing", {}, false}),
    [](const ::testing::TestParamInfo<ProbeRun>& run) {
      std::string name;
      for (const char c : std::string(run.param.name)) {
        if (c != ' ') name += c;
      }
      return name;
    });

using PlaybackHandleTest = PlayFormTest;

TEST_F(PlaybackHandleTest, PlaybackGivesBackItsHandlesWhenStopped) {
  const auto before = OpenHandles();
  if (!before) GTEST_SKIP() << "this platform's handles cannot be counted here";
  const String path = Video("v.bik", 320, 240);
  // Each open stops the one before it; only the running player holds a handle meanwhile.
  for (int i = 0; i < kOpens; ++i) {
    Form->PlayFile(path);
    ASSERT_NE(PlayerProcess, nullptr) << "run " << i;
    ASSERT_EQ(OpenHandles(), *before + 1) << "run " << i;
  }
  Form->StopPlayback();
  EXPECT_EQ(OpenHandles(), before) << "after " << kOpens << " opens";
}

}  // namespace
