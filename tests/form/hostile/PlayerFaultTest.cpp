// SPDX-License-Identifier: GPL-2.0-or-later
// A player that misbehaves: killed from outside while it identifies a file or while it plays,
// or replaced by a shorter file between two opens, or starting helpers; the program itself
// killed while it identifies a file. The program reports what its checks see, and Close, Open
// and Exit keep working with no process, folder or file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "HardeningSupport.h"
#include "IdentifyRun.h"
#include "headless/HeadlessHooks.h"

namespace {

using namespace hardening;

const String UnknownFormat = u"Failed to open this file, unknown format or damaged.";
const String PlayerError = u"Player error, please reinstall this software.";

class PlayerFault : public formtest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    FProgram.emplace();
  }
  void TearDown() override {
    FProgram.reset();
    FormTest::TearDown();
  }

  fs::path Video(const std::string& name) {
    const fs::path file = FMedia.Path() / name;
    WritePlayableFixture(file);
    return file;
  }

  // Opens the file through the Open command and waits for the player it starts.
  Record OpenAndWaitForPlayer(const fs::path& file) {
    FProgram->ClearRecords();
    headless::ScriptOpenDialog(ToString(file));
    Form->OpenMenuItemClick(Form);
    const auto play = WaitForRecord(FProgram->PlayRecord());
    if (!play) {
      ADD_FAILURE() << "no player for " << file;
      return {};
    }
    EXPECT_EQ(Form->FFileName, ToString(file));
    EXPECT_NE(PlayerProcess, nullptr);
    return *play;
  }

  void ExpectOnlyMessage(const String& text) {
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(StringToUtf8(headless::Messages().front().Text), StringToUtf8(text));
  }

  std::optional<ProgramDir> FProgram;
  TempDir FMedia{"media"};
};

struct KillCase {
  const char* Name;
  int Signal;
};

TEST_F(PlayerFault, PlayerKilledFromOutsideWhilePlaying) {
  const std::vector<KillCase> cases = {
      {"killed", SIGKILL}, {"terminated", SIGTERM}, {"crashed", SIGSEGV}};
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.Name);
    headless::Reset();
    const Record first = OpenAndWaitForPlayer(Video("first.bik"));
    ASSERT_GT(first.Pid, 0);
    ASSERT_EQ(kill(static_cast<pid_t>(first.Pid), c.Signal), 0);
    // Nothing watches the player: the window still shows the file until the user acts.
    ASSERT_TRUE(WaitFor([&] { return ProcessEnded(static_cast<pid_t>(first.Pid)); }));
    EXPECT_EQ(Form->FFileName, ToString(FMedia.Path() / "first.bik"));

    Form->CloseMenuItemClick(Form);
    ExpectIdle();
    EXPECT_TRUE(headless::Messages().empty());
    EXPECT_EQ(Children(), std::vector<pid_t>{}) << "the ended player was not reaped";

    // Killed again, then the next file opened straight away: the dead player is stopped first.
    const Record second = OpenAndWaitForPlayer(Video("second.bik"));
    ASSERT_EQ(kill(static_cast<pid_t>(second.Pid), c.Signal), 0);
    ASSERT_TRUE(WaitFor([&] { return ProcessEnded(static_cast<pid_t>(second.Pid)); }));
    const Record third = OpenAndWaitForPlayer(Video("third.bik"));
    EXPECT_TRUE(headless::Messages().empty());
    EXPECT_EQ(Children(), std::vector<pid_t>{static_cast<pid_t>(third.Pid)});
    EXPECT_EQ(third.Args.back(), (FMedia.Path() / "third.bik").string());
  }

  // Exit while the last one plays: the loop ends, and destroying the window stops the player.
  const pid_t last = Children().empty() ? 0 : Children().front();
  ASSERT_NE(last, 0);
  Form->ExitMenuItemClick(Form);
  EXPECT_TRUE(Application->Terminated());
  DestroyForm();
  EXPECT_TRUE(ProcessGone(last));
  EXPECT_EQ(Children(), std::vector<pid_t>{});
}

TEST_F(PlayerFault, PlayerKilledFromOutsideWhileIdentifying) {
  // Left alone this run would succeed after its pause; killed in it, it is a failed probe.
  const fs::path file = FMedia.Path() / "slow.bik";
  WriteFixture(file,
               {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "sleep 3000", "exit 0"});
  FProgram->ClearRecords();
  // The probe holds this thread until the player ends, so the kill comes from another one.
  std::thread killer([record = FProgram->IdentifyRecord()] {
    if (const auto identify = WaitForRecord(record)) {
      kill(static_cast<pid_t>(identify->Pid), SIGKILL);
    }
  });
  Form->PlayFile(ToString(file));
  killer.join();

  ExpectOnlyMessage(UnknownFormat);
  ExpectIdle();
  EXPECT_FALSE(fs::exists(FProgram->PlayRecord()));
  EXPECT_EQ(Children(), std::vector<pid_t>{});

  // The next open works as if nothing had happened.
  headless::Reset();
  OpenAndWaitForPlayer(Video("next.bik"));
  EXPECT_TRUE(headless::Messages().empty());
}

// The pid a stand-in's helper wrote, once it is there; 0 after the timeout.
pid_t HelperPid(const fs::path& file) {
  pid_t pid = 0;
  WaitFor([&] {
    std::ifstream in(file);
    return static_cast<bool>(in >> pid) && pid > 0;
  });
  return pid;
}

struct HelperEnding {
  const char* Name;
  bool Exit;  // Exit and the window destroyed; else Close
};

// A player that starts a helper process, in its identify run and in its play run: the helper
// ends with the run that started it, when the identify run ends by itself and when Close or
// Exit ends the play run.
TEST_F(PlayerFault, HelpersOfThePlayerEndWithIt) {
  for (const HelperEnding& ending : {HelperEnding{"Close", false}, HelperEnding{"Exit", true}}) {
    SCOPED_TRACE(ending.Name);
    headless::Reset();
    const fs::path identifyPid = FMedia.Path() / (std::string(ending.Name) + "-identify.pid");
    const fs::path playPid = FMedia.Path() / (std::string(ending.Name) + "-play.pid");
    const fs::path file = FMedia.Path() / "forks.bik";
    WriteFixture(file, {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480",
                        "helper " + identifyPid.string(), "play-helper " + playPid.string()});
    const Record play = OpenAndWaitForPlayer(file);
    EXPECT_TRUE(headless::Messages().empty());
    const pid_t fromIdentify = HelperPid(identifyPid);
    const pid_t fromPlay = HelperPid(playPid);
    ASSERT_GT(fromIdentify, 0) << "the identify run started no helper";
    ASSERT_GT(fromPlay, 0) << "the play run started no helper";
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(fromIdentify); }))
        << "the identify run's helper outlived it";
    EXPECT_FALSE(ProcessEnded(fromPlay)) << "the play run's helper ended while it plays";

    if (ending.Exit) {
      Form->ExitMenuItemClick(Form);
      DestroyForm();
    } else {
      Form->CloseMenuItemClick(Form);
      ExpectIdle();
    }
    EXPECT_TRUE(ProcessEnded(static_cast<pid_t>(play.Pid)));
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(fromPlay); }))
        << "the play run's helper outlived " << ending.Name;
    EXPECT_EQ(Children(), std::vector<pid_t>{});
    if (!HasForm()) MakeForm();
  }
}

// This test program started again as the program alone: it opens the file with the stand-in
// in the program directory as its player, then waits until it is killed.
constexpr const char* ProgramMode = "--play-file";

int RunAsProgram(const char* programDir, const char* file) {
  headless::Reset();
  MainForm form;
  AppDir = ToString(fs::path(programDir)) + u"/";
  form->PlayFile(ToString(fs::path(file)));
  for (;;) pause();
}

struct KilledCase {
  const char* Name;
  bool Identifying;  // else playing
};

// Killed outright (as SIGKILL or the X server's end kills it) while the player identifies the
// file, and while it plays: nothing of the program's is left in the temporary folder, and the
// player and the helper it started end with the program.
TEST_F(PlayerFault, ProgramKilledOutrightLeavesNothingBehind) {
  for (const KilledCase& c : {KilledCase{"identifying", true}, KilledCase{"playing", false}}) {
    SCOPED_TRACE(c.Name);
    const TempDir temporary("tmp");
    const TempDir media("media");
    const fs::path file = media.Path() / "clip.bik";
    const fs::path helperPid = FProgram->Path() / "helper.pid";
    fs::remove(helperPid);
    if (c.Identifying) {
      WriteFixture(file, {"helper " + helperPid.string(), "sleep 60000", "line ID_VIDEO_WIDTH=640",
                          "line ID_VIDEO_HEIGHT=480"});
    } else {
      WriteFixture(file, {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480",
                          "play-helper " + helperPid.string()});
    }
    FProgram->ClearRecords();

    std::vector<std::string> environment{"TMPDIR=" + temporary.Path().string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "TMPDIR=", 7) != 0) environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string mode = ProgramMode;
    std::string programDir = FProgram->Path().string();
    std::string mediaFile = file.string();
    char* argv[] = {self.data(), mode.data(), programDir.data(), mediaFile.data(), nullptr};
    pid_t program = 0;
    ASSERT_EQ(posix_spawn(&program, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const auto run =
        WaitForRecord(c.Identifying ? FProgram->IdentifyRecord() : FProgram->PlayRecord(),
                      std::chrono::seconds(30));
    const pid_t helper = HelperPid(helperPid);
    if (!run || helper == 0) kill(program, SIGKILL);
    ASSERT_TRUE(run) << "the program started no player";
    ASSERT_GT(helper, 0) << "the player started no helper";
    ASSERT_EQ(kill(program, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    EXPECT_EQ(Tree(temporary.Path()), std::vector<std::string>{});
    EXPECT_TRUE(
        WaitFor([&] { return ProcessGone(static_cast<pid_t>(run->Pid)); }, std::chrono::seconds(2)))
        << "the player outlived the program by 2 s";
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(helper); }, std::chrono::seconds(2)))
        << "the player's helper outlived the program by 2 s";
    EXPECT_EQ(Tree(media.Path()), std::vector<std::string>{"clip.bik"});
  }
}

// Holds a process as its tracer, from a child of this test: the process's end then reaches its
// parent only once the tracer lets go, as the end of a player stuck in a read of a file system
// that no longer answers reaches nobody until the read returns. It lets go when released, or
// by itself after a minute, so that a program that waits for the end fails instead of hanging.
class Tracer {
 public:
  explicit Tracer(pid_t target) {
    int report[2];
    int go[2];
    if (pipe2(report, O_CLOEXEC) != 0) return;
    if (pipe2(go, O_CLOEXEC) != 0) {
      close(report[0]);
      close(report[1]);
      return;
    }
    FPid = fork();
    if (FPid == 0) {
      // Only calls that are safe after fork in a program with threads.
      close(report[0]);
      close(go[1]);
      const char attached = ptrace(PTRACE_SEIZE, target, nullptr, nullptr) == 0 ? 'y' : 'n';
      if (write(report[1], &attached, 1) != 1) _exit(1);
      struct pollfd wait {};
      wait.fd = go[0];
      wait.events = POLLIN;
      const bool released = poll(&wait, 1, 60000) == 1;
      // Collects the traced end, if it came; leaving lets go of a process still running.
      int status = 0;
      for (int i = 0; i < 1000 && waitpid(target, &status, __WALL | WNOHANG) == 0; ++i) {
        usleep(10000);
      }
      _exit(released ? 0 : 2);
    }
    close(report[1]);
    close(go[0]);
    FGo = go[1];
    char attached = 'n';
    FAttached = FPid > 0 && read(report[0], &attached, 1) == 1 && attached == 'y';
    close(report[0]);
  }
  ~Tracer() { Release(); }
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;
  bool Attached() const { return FAttached; }
  // Whether it had let go by itself before it was released.
  bool Release() {
    if (FGo >= 0) close(FGo);
    FGo = -1;
    int status = 0;
    if (FPid > 0 && waitpid(FPid, &status, 0) == FPid) FTimedOut = WEXITSTATUS(status) == 2;
    FPid = -1;
    return FTimedOut;
  }

 private:
  pid_t FPid = -1;
  int FGo = -1;
  bool FAttached = false;
  bool FTimedOut = false;
};

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A playing player that cannot die when it is killed: Close returns at once all the same, the
// window is idle, and the player is reaped once it can be.
TEST_F(PlayerFault, CloseReturnsWhileThePlayerCannotBeReaped) {
  const Record play = OpenAndWaitForPlayer(Video("stuck.bik"));
  Tracer tracer(static_cast<pid_t>(play.Pid));
  if (!tracer.Attached()) {
    EXPECT_FALSE(testsupport::InputsRequired()) << "the system refused the tracer";
    GTEST_SKIP() << "this system lets no process trace another";
  }
  const Clock::time_point start = Clock::now();
  Form->CloseMenuItemClick(Form);
  std::printf("Close of a player that cannot be reaped returned after %lld ms\n",
              MillisecondsSince(start));
  ExpectIdle();
  EXPECT_TRUE(headless::Messages().empty());
  EXPECT_TRUE(ProcessEnded(static_cast<pid_t>(play.Pid))) << "the player was not killed";
  EXPECT_FALSE(tracer.Release()) << "Close waited until the player could be reaped";
  EXPECT_TRUE(WaitFor([] { return Children().empty(); })) << "the player was never reaped";
}

// The same in the identify run, which never answers: the probe gives up at its time limit and
// returns a short grace later, with one message, and the run is reaped once it can be.
TEST_F(PlayerFault, ProbeReturnsAtItsLimitWhileThePlayerCannotBeReaped) {
  const fs::path file = FMedia.Path() / "stuck.bik";
  WriteFixture(file, {"line ID_VIDEO_WIDTH=640", "hang"});
  FProgram->ClearRecords();
  std::optional<Tracer> tracer;
  // The probe holds this thread until it returns, so the tracer is started from another one.
  std::thread holder([&, record = FProgram->IdentifyRecord()] {
    if (const auto identify = WaitForRecord(record)) {
      tracer.emplace(static_cast<pid_t>(identify->Pid));
    }
  });
  const Clock::time_point start = Clock::now();
  Form->PlayFile(ToString(file));
  const long long took = MillisecondsSince(start);
  holder.join();
  ASSERT_TRUE(tracer.has_value()) << "no identify run was seen";
  if (!tracer->Attached()) {
    EXPECT_FALSE(testsupport::InputsRequired()) << "the system refused the tracer";
    GTEST_SKIP() << "this system lets no process trace another";
  }
  std::printf("a probe whose player cannot be reaped returned after %lld ms (limit %lu ms)\n", took,
              static_cast<unsigned long>(ProbeTimeLimit));
  EXPECT_EQ(headless::Messages().size(), 1u);
  ExpectIdle();
  EXPECT_FALSE(fs::exists(FProgram->PlayRecord()));
  EXPECT_FALSE(tracer->Release()) << "the probe waited until the player could be reaped";
  EXPECT_TRUE(WaitFor([] { return Children().empty(); })) << "the identify run was never reaped";
}

struct ReplacementCase {
  const char* Name;
  std::size_t Length;  // of the file that takes the player's place
};

TEST_F(PlayerFault, PlayerReplacedByAShorterFileBetweenTwoOpens) {
  // The identity block is bytes 4096 to 8191: a file that ends anywhere before is not the player.
  const std::vector<ReplacementCase> cases = {
      {"empty", 0}, {"a few bytes", 100}, {"one block", 4096}, {"one byte short", 8191}};
  for (const ReplacementCase& c : cases) {
    SCOPED_TRACE(c.Name);
    headless::Reset();
    FProgram->LinkPlayer();
    const Record first = OpenAndWaitForPlayer(Video("first.bik"));

    // The player's first bytes, cut short, as an interrupted update would leave it.
    std::string bytes;
    {
      std::ifstream in(FProgram->Player(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(bytes.size(), 8192u);
    fs::remove(FProgram->Player());
    {
      std::ofstream out(FProgram->Player(), std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(c.Length));
    }
    fs::permissions(FProgram->Player(), fs::perms::owner_all);
    FProgram->ClearRecords();
    headless::Reset();
    Form->PlayFile(ToString(Video("second.bik")));

    ExpectOnlyMessage(PlayerError);
    ExpectIdle();
    EXPECT_TRUE(ProcessGone(static_cast<pid_t>(first.Pid))) << "the first player still runs";
    EXPECT_FALSE(fs::exists(FProgram->IdentifyRecord())) << "the short file was run";
    EXPECT_EQ(Children(), std::vector<pid_t>{});
  }

  // Put back, the player works again.
  FProgram->LinkPlayer();
  headless::Reset();
  OpenAndWaitForPlayer(Video("again.bik"));
  EXPECT_TRUE(headless::Messages().empty());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], ProgramMode) == 0) return RunAsProgram(argv[2], argv[3]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
