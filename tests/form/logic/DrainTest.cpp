// SPDX-License-Identifier: GPL-2.0-or-later
// The player may write its last output and end between one pass's read and the pass's look at
// its exit code. Here every look at the exit code first waits for the player to end, so that
// happens on every pass: only a read after the end can see the output.
#include "FormFixture.h"

namespace {
bool HoldUntilEnded = false;
}  // namespace

// The build links this binary with --wrap=GetExitCodeProcess, a C name.
extern "C" BOOL __real_GetExitCodeProcess(HANDLE process, DWORD* code);
extern "C" BOOL __wrap_GetExitCodeProcess(HANDLE process, DWORD* code) {
  if (HoldUntilEnded) WaitForSingleObject(process, INFINITE);
  return __real_GetExitCodeProcess(process, code);
}

namespace {

TEST_F(PlayFormTest, OutputWrittenBetweenTheLastReadAndTheEnd) {
  const String path =
      Fixture("last.bik", {"sleep 200", "out ID_VIDEO_WIDTH=640\\nID_VIDEO_HEIGHT=480", "exit 0"});
  HoldUntilEnded = true;
  const bool result = Form->ProbeFile(path);
  HoldUntilEnded = false;
  EXPECT_TRUE(result);
  EXPECT_EQ(Form->FVideoWidth, 640);
  EXPECT_EQ(Form->FVideoHeight, 480);
  EXPECT_TRUE(headless::Messages().empty());
}

}  // namespace
