// SPDX-License-Identifier: GPL-2.0-or-later
// The display kept on while a video plays, asked of a screensaver of the test's own.
#include "ProgramFixture.h"

namespace {

using namespace programtest;

// A session bus of the test's own with a screensaver of the test's own on it, which writes down
// what it is asked.
class ProgramScreenSaverTest : public ProgramTest {
 protected:
  std::map<std::string, std::string> MoreEnvironment() override {
    if (address.empty()) StartBus();
    return {{"DBUS_SESSION_BUS_ADDRESS", address}};
  }

  void StartBus() {
    const fs::path busLog = dir / "bus-address";
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    ASSERT_NE(daemon, nullptr) << "dbus-daemon is not installed";
    const std::string daemonPath = daemon;
    g_free(daemon);
    bus = xdriver::Launch(daemonPath,
                          {"--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:dir=" + dir.string()},
                          {}, busLog.string());
    ASSERT_TRUE(xdriver::WaitFor(
        [&] {
          std::ifstream in(busLog);
          std::getline(in, address);
          return address.rfind("unix:", 0) == 0;
        },
        kWait))
        << "the session bus did not start";
    screensaver = xdriver::Launch(VIDORRA_FAKE_SCREENSAVER, {(dir / "calls").string()},
                                  {{"DBUS_SESSION_BUS_ADDRESS", address}},
                                  (dir / "screensaver.log").string());
    ASSERT_TRUE(xdriver::WaitFor([&] { return !Calls().empty(); }, kWait))
        << "the screensaver did not own its name";
    ASSERT_EQ(Calls().front(), "ready");
  }

  void TearDown() override {
    ProgramTest::TearDown();
    screensaver.Terminate();
    screensaver.Wait(5s);
    bus.Terminate();
    bus.Wait(5s);
  }

  // What the screensaver was asked, after its "ready".
  std::vector<std::string> Calls() const {
    std::ifstream file(dir / "calls");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  bool CallsAre(const std::vector<std::string>& calls) {
    std::vector<std::string> want = {"ready"};
    want.insert(want.end(), calls.begin(), calls.end());
    return xdriver::WaitFor([&] { return Calls() == want; }, kWait);
  }
  std::string Printed() const {
    std::string text;
    for (const std::string& line : Calls()) text += "\n  " + line;
    return text;
  }

  static std::string Inhibit(int cookie) {
    return "Inhibit Vidorra|Playing a video " + std::to_string(cookie);
  }
  static std::string UnInhibit(int cookie) { return "UnInhibit " + std::to_string(cookie); }

  xdriver::Process bus;
  xdriver::Process screensaver;
  std::string address;
};

TEST_F(ProgramScreenSaverTest, KeptOnWhilePlayingAndGivenBackAtEveryEnd) {
  EXPECT_TRUE(CallsAre({})) << "asked while idle:" << Printed();
  const std::optional<PlayerRun> first = Open(credits, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(CallsAre({Inhibit(1)})) << "at the start of the play run:" << Printed();
  // Close.
  Keys({"F10", "Down", "Down", "Return"});
  EXPECT_TRUE(CallsAre({Inhibit(1), UnInhibit(1)})) << "at Close:" << Printed();
  // The next Open.
  const std::optional<PlayerRun> second = Open(credits, 0);
  ASSERT_TRUE(second.has_value());
  const std::optional<PlayerRun> third = Open(cove, second->pid);
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(CallsAre({Inhibit(1), UnInhibit(1), Inhibit(2), UnInhibit(2), Inhibit(3)}))
      << "at the next Open:" << Printed();
  // The 4.3 s video ends by itself.
  ASSERT_TRUE(xdriver::WaitFor([&] { return NotRunning(third->pid); }, 30s));
  EXPECT_TRUE(
      CallsAre({Inhibit(1), UnInhibit(1), Inhibit(2), UnInhibit(2), Inhibit(3), UnInhibit(3)}))
      << "when the video ended:" << Printed();
  EXPECT_EQ(X.Title(top), "Vidorra - " + cove);
  // Exit while playing.
  ASSERT_TRUE(Open(credits, third->pid).has_value());
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
  EXPECT_TRUE(CallsAre({Inhibit(1), UnInhibit(1), Inhibit(2), UnInhibit(2), Inhibit(3),
                        UnInhibit(3), Inhibit(4), UnInhibit(4)}))
      << "at Exit:" << Printed();
  std::printf("the screensaver was asked:%s\n", Printed().c_str());
}

// Killed, the program cannot ask; the bus tells the desktop that its connection is gone.
TEST_F(ProgramScreenSaverTest, KilledProgramsRequestEndsWithItsConnection) {
  ASSERT_TRUE(Open(credits, 0).has_value());
  EXPECT_TRUE(CallsAre({Inhibit(1)})) << Printed();
  kill(program.Pid(), SIGKILL);
  program.Wait(kWait);
  EXPECT_TRUE(CallsAre({Inhibit(1), "Gone 1"})) << "after SIGKILL:" << Printed();
  std::printf("the screensaver was asked:%s\n", Printed().c_str());
}

// No screensaver on the bus is no failure: the video plays as before.
TEST_F(ProgramScreenSaverTest, PlaysWithNoScreensaverOnTheBus) {
  screensaver.Terminate();
  screensaver.Wait(5s);
  const std::optional<PlayerRun> run = Open(credits, 0);
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(WaitForVideo(run->window));
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait));
}

}  // namespace
