// SPDX-License-Identifier: GPL-2.0-or-later
// A file dropped on the window.
#include "ProgramFixture.h"
#include "XdndSource.h"

namespace {

using namespace programtest;

// Takes one running program through a series of drops and checks after each which player process
// runs. DropOn works out the middle of the drawing window and hands that point with the URI list
// to the top window; the resulting run is then looked up by its media and process. The steps build
// on each other: the first run's pid shows that the later unplayable drops left it alone, then
// lets AwaitRun tell the next run from it.
class ProgramDropTest : public ProgramTest {
 protected:
  // Dropped in the middle of the client area.
  xdnd::Result DropOn(XWindow drawing, const std::string& uriList) {
    const Rect r = X.ClientGeometry(drawing);
    return xdnd::Drop(top, r.x + r.width / 2, r.y + r.height / 2, uriList);
  }
};

TEST_F(ProgramDropTest, DroppedFilePlaysAndKeepsFullScreen) {
  const XWindow drawing = IdleDrawing();
  ASSERT_NE(drawing, 0u);
  // Two files: the first plays.
  EXPECT_EQ(DropOn(drawing, FileUri(credits) + "\r\n" + FileUri(cove) + "\r\n"),
            xdnd::Result::Taken);
  const std::optional<PlayerRun> first = AwaitRun(program.Pid(), credits, 0);
  ASSERT_TRUE(first.has_value()) << "the dropped file does not play; title " << X.Title(top);
  EXPECT_EQ(first->window, drawing);
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        const Rect r = X.ClientGeometry(drawing);
        return r.width == Device(800) && r.height == Device(600);
      },
      kWait))
      << xdriver::ToString(X.ClientGeometry(drawing));
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra - " + credits; }, kWait));
  EXPECT_TRUE(WaitForVideo(drawing));

  // Not a file, and a folder: refused, and what plays goes on.
  EXPECT_EQ(DropOn(drawing, "https://vidorra.example/clip.bik\r\n"), xdnd::Result::Refused);
  DropOn(drawing, FileUri(dir.string()) + "\r\n");
  // A player that is not started gives no signal to wait for, so a wrongly started one gets a
  // second to show up before the checks.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(Gone(first->pid));
  EXPECT_EQ(PlayRunsOf(program.Pid()).size(), 1u);
  EXPECT_EQ(X.Title(top), "Vidorra - " + credits);

  // In full screen the next file plays in full screen.
  X.Press("F11");
  ASSERT_TRUE(xdriver::WaitFor([&] { return FullScreen(drawing); }, kWait));
  EXPECT_EQ(DropOn(drawing, FileUri(cove) + "\r\n"), xdnd::Result::Taken);
  const std::optional<PlayerRun> next = AwaitRun(program.Pid(), cove, first->pid);
  ASSERT_TRUE(next.has_value()) << "the file dropped in full screen does not play";
  EXPECT_TRUE(xdriver::WaitFor([&] { return Gone(first->pid); }, kWait));
  EXPECT_TRUE(FullScreen(drawing)) << xdriver::ToString(X.OuterGeometry(top));
  // Looked at again a second later, because a window that leaves full screen late would still pass
  // the first check.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(FullScreen(drawing)) << xdriver::ToString(X.OuterGeometry(top));
  EXPECT_TRUE(WaitForVideo(drawing)) << "no video of the dropped file in full screen";
  Screenshot("drop-fullscreen");
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

}  // namespace
