// SPDX-License-Identifier: GPL-2.0-or-later
// A file named on the program's command line.
#include "ProgramFixture.h"

namespace {

using namespace programtest;

// The file as the program's first argument; a second one is left alone.
class ProgramArgumentTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::vector<std::string> Arguments() override {
    file = dir / GetParam();
    fs::copy_file(credits, file);
    return {file.string(), cove};
  }
  fs::path file;
};

TEST_P(ProgramArgumentTest, PlaysTheNamedFileInTheFittedWindow) {
  const std::optional<PlayerRun> run = AwaitRun(program.Pid(), file.string(), 0);
  ASSERT_TRUE(run.has_value()) << "no player for the argument; the title is " << X.Title(top);
  EXPECT_EQ(PlayRunsOf(program.Pid()).size(), 1u);
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        const Rect r = X.ClientGeometry(run->window);
        return r.width == Device(800) && r.height == Device(600);
      },
      kWait))
      << xdriver::ToString(X.ClientGeometry(run->window));
  const Rect screen = X.ScreenSize();
  const Rect playing = Settled([&] { return X.OuterGeometry(top); });
  EXPECT_NEAR(playing.x, (screen.width - playing.width) / 2, 1) << xdriver::ToString(playing);
  EXPECT_NEAR(playing.y, (screen.height - playing.height) / 2, 1) << xdriver::ToString(playing);
  EXPECT_EQ(X.Title(top).rfind("Vidorra - " + dir.string() + "/", 0), 0u) << X.Title(top);
  EXPECT_TRUE(WaitForVideo(run->window)) << "no video in the client area";
  Screenshot(std::string("argument-") +
             (GetParam() == std::string("clip.bik") ? "ascii" : "bytes"));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

// A plain name, and one whose bytes are not UTF-8 (the file system holds any bytes).
INSTANTIATE_TEST_SUITE_P(Names, ProgramArgumentTest,
                         ::testing::Values("clip.bik", "caf\xE9 \xFF clip.bik"));

}  // namespace
