// SPDX-License-Identifier: GPL-2.0-or-later
// Every way the program ends, and its player with it.
#include "ProgramFixture.h"

namespace {

using namespace programtest;

// Every way the program can end takes its player with it within 2 s: Close stops it, Exit and
// the signals a session sends end the program cleanly, and when the program dies at once
// (SIGKILL, or its X connection cut) the kernel's parent-death signal ends the player.
enum class Ending { Close, Exit, Term, Int, Hup, Kill, XLost, TermInDialog };
struct EndingCase {
  const char* name;
  Ending how;
  bool programEnds;
  bool cleanExit;  // exit status 0, the forms destroyed
};
void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }

class ProgramEndingTest : public ProgramTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(ProgramEndingTest, LeavesNoPlayerRunning) {
  const EndingCase& ending = GetParam();
  const std::optional<PlayerRun> run = Open(credits, 0);
  ASSERT_TRUE(run.has_value()) << "credits.bik did not start playing";
  ASSERT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra - " + credits; }, kWait));
  if (ending.how == Ending::TermInDialog) {
    // The video plays on while the Open dialog waits for an answer.
    X.Press("ctrl+o");
    ASSERT_NE(X.FindWindowByTitle("Open", kWait), 0u) << "Ctrl+O opened no dialog";
  }
  const auto start = std::chrono::steady_clock::now();
  switch (ending.how) {
    case Ending::Close:
      Keys({"F10", "Down", "Down", "Return"});
      break;
    case Ending::Exit:
      X.Press("alt+F4");
      break;
    case Ending::Term:
      kill(program.Pid(), SIGTERM);
      break;
    case Ending::TermInDialog:
      kill(program.Pid(), SIGTERM);
      break;
    case Ending::Int:
      kill(program.Pid(), SIGINT);
      break;
    case Ending::Hup:
      kill(program.Pid(), SIGHUP);
      break;
    case Ending::Kill:
      kill(program.Pid(), SIGKILL);
      break;
    case Ending::XLost: {
      Display* display = static_cast<Display*>(X.NativeDisplay());
      XKillClient(display, top);
      XSync(display, False);
      break;
    }
  }
  const bool gone = xdriver::WaitFor([&] { return NotRunning(run->pid); }, 2s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_TRUE(gone) << "the player still runs 2 s after " << ending.name;
  std::printf("ending %s: the player gone after %lld ms\n", ending.name,
              static_cast<long long>(took.count()));
  if (ending.programEnds) {
    const std::optional<int> status = program.Wait(kWait);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    if (ending.cleanExit) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
  } else {
    EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra"; }, kWait));
    EXPECT_TRUE(program.Running());
  }
  EXPECT_TRUE(xdriver::WaitFor([&] { return PlayersFrom(player).empty(); }, 2s))
      << "a player from the program's folder still runs";
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndingTest,
                         ::testing::Values(EndingCase{"Close", Ending::Close, false, false},
                                           EndingCase{"Exit", Ending::Exit, true, true},
                                           EndingCase{"SIGTERM", Ending::Term, true, true},
                                           EndingCase{"SIGINT", Ending::Int, true, true},
                                           EndingCase{"SIGHUP", Ending::Hup, true, true},
                                           EndingCase{"SIGKILL", Ending::Kill, true, false},
                                           EndingCase{"XLost", Ending::XLost, true, false},
                                           EndingCase{"SIGTERMInTheOpenDialog",
                                                      Ending::TermInDialog, true, true}),
                         [](const ::testing::TestParamInfo<EndingCase>& ending) {
                           return std::string(ending.param.name);
                         });

}  // namespace
