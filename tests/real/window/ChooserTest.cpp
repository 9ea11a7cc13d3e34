// SPDX-License-Identifier: GPL-2.0-or-later
// The program's Open dialog on a real X server with openbox, driven as a user drives it: every
// way of choosing a file plays it, a typed folder only shows the folder, and Cancel and Escape
// keep what plays. The real mplayer plays a sample video (9 s long) copied into a folder of the
// test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChooserDriver.h"
#include "TestSupport.h"
#include "XDriver.h"

using namespace std::chrono_literals;
using xdriver::XWindow;

namespace {

namespace fs = std::filesystem;

constexpr auto kWait = 10s;

// A play run of the player: the program's child given "-wid", and the file it plays.
struct PlayRun {
  pid_t pid = 0;
  std::string media;
  bool operator==(const PlayRun&) const = default;
};

std::vector<std::string> ArgumentsOf(long pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(file, arg, '\0');) args.push_back(arg);
  return args;
}

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder the file is chosen from: the video, and a second name listed after it, so the
    // location field has no single name to complete the typed folder to.
    fs::create_directories(Folder());
    fs::copy_file(fs::path(VIDORRA_TEST_MEDIA_DIR) / "credits.bik", video);
    std::ofstream(Folder() / "zz-other.bik");
    fs::path start = temp.Path() / "vidorra";
    if (const char* launcher = std::getenv("VIDORRA_TEST_LAUNCHER")) {
      // The installed program, started by its launcher.
      start = launcher;
    } else {
      // A program directory as installed: the program and the player beside it.
      fs::copy_file(VIDORRA_TEST_PROGRAM, start);
      PlacePlayer(temp.Path() / "mplayer");
    }
    // The dialog records what it opens in the recent files: in the test's own folder. Every
    // process the program starts inherits the mark, so none of them can hide after it.
    std::map<std::string, std::string> environment{
        {"GSETTINGS_BACKEND", "memory"},
        {"NO_AT_BRIDGE", "1"},
        {"XDG_DATA_HOME", (temp.Path() / "data").string()},
        {"VIDORRA_TEST_MARK", temp.Path().string()}};
    for (const auto& [name, value] : MoreEnvironment()) environment[name] = value;
    program =
        xdriver::Launch(start.string(), {}, environment, (temp.Path() / "output.log").string());
    top = X.FindWindowByPid(program.Pid(), kWait);
    ASSERT_NE(top, 0u) << "no window of the program";
    ASSERT_TRUE(X.Activate(top, kWait));
  }

  void TearDown() override {
    if (HasFailure()) {
      fs::create_directories(VIDORRA_SCREENSHOT_DIR);
      const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      X.Screenshot(std::string(VIDORRA_SCREENSHOT_DIR) + "/failed-" + name + ".png");
      std::ifstream log(temp.Path() / "output.log");
      std::cerr << "program output:\n" << log.rdbuf() << "\n";
    }
    const std::vector<PlayRun> runs = PlayRuns();
    program.Terminate();
    program.Wait(5s);
    for (const PlayRun& run : runs) kill(run.pid, SIGKILL);
    // GTK reports a call made in the wrong state as a critical and goes on; any is a fault.
    std::ifstream log(temp.Path() / "output.log");
    for (std::string line; std::getline(log, line);) {
      if (line.find("-CRITICAL **") != std::string::npos) ADD_FAILURE() << line;
    }
  }

  // What a fixture adds to the program's environment; the test's folder exists when it is asked.
  virtual std::map<std::string, std::string> MoreEnvironment() { return {}; }

  // The player of the program directory: a link to the real one.
  virtual void PlacePlayer(const fs::path& player) {
    fs::create_symlink(VIDORRA_TEST_PLAYER, player);
  }

  fs::path Folder() const { return temp.Path() / "media"; }
  std::string Mark() const { return "VIDORRA_TEST_MARK=" + temp.Path().string(); }

  // The processes that this test's program started, whoever their parent is now: those whose
  // environment holds the mark, the program itself left out.
  std::vector<long> MarkedProcesses() {
    std::vector<long> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const long pid = std::stol(name);
      if (pid == program.Pid()) continue;
      const auto stat = testsupport::ReadProcessStat(pid);
      if (!stat || stat->State == 'Z') continue;
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      for (std::string variable; std::getline(environ, variable, '\0');)
        if (variable == Mark()) found.push_back(pid);
    }
    return found;
  }

  std::vector<PlayRun> PlayRuns() {
    std::vector<PlayRun> runs;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const auto stat = testsupport::ReadProcessStat(std::stol(name));
      if (!stat || stat->Parent != program.Pid() || stat->State == 'Z') continue;
      const std::vector<std::string> args = ArgumentsOf(stat->Pid);
      for (const std::string& arg : args)
        if (arg == "-wid") runs.push_back({static_cast<pid_t>(stat->Pid), args.back()});
    }
    return runs;
  }

  // A new play run of the video, other than the one before.
  std::optional<PlayRun> NewPlayRun(const std::optional<PlayRun>& before) {
    std::optional<PlayRun> found;
    xdriver::WaitFor(
        [&] {
          for (const PlayRun& run : PlayRuns())
            if (run.media == video.string() && run != before) found = run;
          return found.has_value();
        },
        kWait);
    return found;
  }

  // Ctrl+O and the dialog, active. The key goes to the program's window once the window
  // manager has given the focus back from a dialog before.
  XWindow OpenDialog() {
    if (!X.Activate(top, kWait)) return 0;
    X.Press("ctrl+o");
    return xdriver::AwaitOpenDialog(X, kWait);
  }

  // In the open dialog: the typed folder and Return show the folder with the video's row
  // selected; the row's middle. The first Return may only complete the folder's name, as GTK's
  // chooser does on its own; a second one enters it then.
  std::optional<xdriver::Point> ShowFolder(XWindow dialog) {
    xdriver::TypeLocation(X, Folder().string());
    X.Press("Return");
    std::optional<xdriver::Point> row = xdriver::SelectedRow(X, dialog, 2s);
    if (!row) {
      X.Press("Return");
      row = xdriver::SelectedRow(X, dialog, kWait);
    }
    // As a user reads the list before choosing.
    std::this_thread::sleep_for(500ms);
    return row;
  }

  bool Gone(XWindow dialog) {
    return xdriver::WaitFor([&] { return !X.Exists(dialog) || !X.Viewable(dialog); }, kWait);
  }

  // No play run but this one, which may have come to its end meanwhile.
  bool NothingElsePlays(const PlayRun& playing) {
    for (const PlayRun& run : PlayRuns())
      if (run != playing) return false;
    return true;
  }

  // Plays the video through a typed path, for the cases that need something playing.
  std::optional<PlayRun> PlayTyped() {
    if (OpenDialog() == 0) return std::nullopt;
    xdriver::TypeLocation(X, video.string());
    X.Press("Return");
    return NewPlayRun(std::nullopt);
  }

  testsupport::TempDir temp{"chooser"};
  const fs::path video = fs::canonical(temp.Path()) / "media" / "video.bik";
  xdriver::Driver X;
  xdriver::Process program;
  XWindow top = 0;
};

// Each way a user chooses the file plays it, and the next choice replaces what plays.
TEST_F(ChooserTest, EveryWayOfChoosingTheFilePlaysIt) {
  struct Case {
    const char* way;
    // With the dialog open: the choice, up to the last key or click.
    std::function<bool(XWindow)> choose;
  };
  const Case cases[] = {
      {"Return on a typed path",
       [&](XWindow) {
         xdriver::TypeLocation(X, video.string());
         X.Press("Return");
         return true;
       }},
      {"a click on Open after a typed path",
       [&](XWindow dialog) {
         xdriver::TypeLocation(X, video.string());
         xdriver::ClickAt(X, xdriver::OpenButton(X, dialog));
         return true;
       }},
      {"Return on the file's row",
       [&](XWindow dialog) {
         const std::optional<xdriver::Point> row = ShowFolder(dialog);
         if (!row) return false;
         // The focus stays in the hidden location field until the list is clicked; the pause
         // keeps the click from counting as the first of a double-click.
         xdriver::ClickAt(X, *row);
         std::this_thread::sleep_for(700ms);
         X.Press("Return");
         return true;
       }},
      {"a double-click on the file's row",
       [&](XWindow dialog) {
         const std::optional<xdriver::Point> row = ShowFolder(dialog);
         if (!row) return false;
         xdriver::ClickAt(X, *row);
         X.Click(row->x, row->y);
         return true;
       }},
  };
  std::optional<PlayRun> playing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    const XWindow dialog = OpenDialog();
    ASSERT_NE(dialog, 0u) << "no Open dialog";
    ASSERT_TRUE(c.choose(dialog)) << "the folder's list showed no selected row";
    EXPECT_TRUE(Gone(dialog)) << "the dialog stayed";
    const std::optional<PlayRun> run = NewPlayRun(playing);
    ASSERT_TRUE(run.has_value()) << "the video did not start playing";
    EXPECT_TRUE(xdriver::WaitFor([&] { return PlayRuns() == std::vector<PlayRun>{*run}; }, kWait))
        << "the run before is still there";
    EXPECT_TRUE(
        xdriver::WaitFor([&] { return X.Title(top) == "Vidorra - " + video.string(); }, kWait))
        << X.Title(top);
    playing = run;
  }
}

// Return on a typed folder, and once more out of habit straight after: the dialog shows the
// folder and nothing else happens; the video's row only plays when it is chosen.
TEST_F(ChooserTest, ATypedFolderShowsTheFolderAndPlaysNothing) {
  const std::optional<PlayRun> playing = PlayTyped();
  ASSERT_TRUE(playing.has_value()) << "the video did not start playing";
  const std::string title = "Vidorra - " + video.string();
  ASSERT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == title; }, kWait));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const XWindow dialog = OpenDialog();
    ASSERT_NE(dialog, 0u) << "no Open dialog";
    xdriver::TypeLocation(X, Folder().string());
    X.Press("Return");
    std::this_thread::sleep_for(50ms);
    X.Press("Return");
    // Whatever the two keys lead to, it has happened by then.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(X.Viewable(dialog)) << "the dialog answered a typed folder";
    EXPECT_TRUE(NothingElsePlays(*playing)) << "a new play run started";
    if (round == 0) {
      EXPECT_EQ(PlayRuns(), std::vector<PlayRun>{*playing}) << "the video stopped";
    }
    EXPECT_EQ(X.Title(top), title);
    // The folder is shown: its list has the video's row selected (once a name completed by the
    // first key is entered by another Return).
    if (!xdriver::SelectedRow(X, dialog, 2s)) X.Press("Return");
    EXPECT_TRUE(xdriver::SelectedRow(X, dialog, kWait).has_value()) << "the folder is not shown";
    X.Press("Escape");
    EXPECT_TRUE(Gone(dialog));
  }
  EXPECT_TRUE(NothingElsePlays(*playing));
}

// Cancel and Escape close the dialog with another file typed into it, and the video plays on.
TEST_F(ChooserTest, CancelAndEscapeKeepWhatPlays) {
  const std::optional<PlayRun> playing = PlayTyped();
  ASSERT_TRUE(playing.has_value()) << "the video did not start playing";
  const std::string title = "Vidorra - " + video.string();
  ASSERT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == title; }, kWait));
  const std::string other = fs::canonical(fs::path(VIDORRA_TEST_MEDIA_DIR) / "tvrncove.bik");
  // Alt+C is the Cancel button's mnemonic.
  bool first = true;
  for (const char* key : {"Escape", "alt+c"}) {
    SCOPED_TRACE(key);
    const XWindow dialog = OpenDialog();
    ASSERT_NE(dialog, 0u) << "no Open dialog";
    xdriver::TypeLocation(X, other);
    X.Press(key);
    // A completion list that the location field shows takes the first key for itself.
    if (!xdriver::WaitFor([&] { return !X.Viewable(dialog); }, 1s)) X.Press(key);
    EXPECT_TRUE(Gone(dialog)) << "the dialog stayed";
    // Time for a play run that should not come.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(NothingElsePlays(*playing)) << "a new play run started";
    if (first) {
      EXPECT_EQ(PlayRuns(), std::vector<PlayRun>{*playing}) << "the video stopped";
    }
    EXPECT_EQ(X.Title(top), title);
    first = false;
  }
}

// A typed name that names nothing keeps the dialog open, with the file system's answer over it;
// once that is read, the dialog takes the right name and plays it.
TEST_F(ChooserTest, AMisspelledNameKeepsTheDialogOpen) {
  const XWindow dialog = OpenDialog();
  ASSERT_NE(dialog, 0u) << "no Open dialog";
  xdriver::TypeLocation(X, (Folder() / "vidoe.bik").string());
  X.Press("Return");
  XWindow answer = 0;
  EXPECT_TRUE(xdriver::WaitFor(
      [&] {
        const XWindow active = X.ActiveWindow();
        if (active != 0 && active != dialog && X.Title(active) == "Open") answer = active;
        return answer != 0;
      },
      kWait))
      << "no answer to the misspelled name";
  EXPECT_TRUE(X.Viewable(dialog)) << "the dialog closed";
  EXPECT_TRUE(PlayRuns().empty()) << "something plays";
  X.Press("Return");
  EXPECT_TRUE(Gone(answer)) << "the answer stayed";
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(X.Viewable(dialog)) << "the dialog closed with the answer";
  // The location field has the focus again, the wrong name in it.
  X.Press("ctrl+a");
  X.Type(video.string());
  std::this_thread::sleep_for(300ms);
  X.Press("Return");
  EXPECT_TRUE(Gone(dialog));
  EXPECT_TRUE(NewPlayRun(std::nullopt).has_value()) << "the right name did not play";
}

// Names that hold something no player can read a video from: the dialog takes them, and the
// program tells "Cannot open this file." instead of starting the player on them.
TEST_F(ChooserTest, ANameThatHoldsNoReadableFileIsTold) {
  const fs::path fifo = Folder() / "pipe.bik";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Folder() / "zero.bik");
  fs::create_symlink("/dev/urandom", Folder() / "random.bik");
  for (const fs::path& name : {fifo, Folder() / "zero.bik", Folder() / "random.bik"}) {
    SCOPED_TRACE(name.string());
    const XWindow dialog = OpenDialog();
    ASSERT_NE(dialog, 0u) << "no Open dialog";
    xdriver::TypeLocation(X, name.string());
    X.Press("Return");
    EXPECT_TRUE(Gone(dialog)) << "the dialog stayed";
    const XWindow error = X.FindWindowByTitle("Error", kWait);
    ASSERT_NE(error, 0u) << "nothing told";
    EXPECT_TRUE(PlayRuns().empty()) << "a player was started on it";
    X.Activate(error, kWait);
    X.Press("Return");
    EXPECT_TRUE(Gone(error));
    EXPECT_EQ(X.Title(top), "Vidorra");
  }
}

using Clock = std::chrono::steady_clock;

long long Millis(Clock::duration d) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The program on a slow disk: its player's identify run pauses before the real player reads the
// file, as a large file on a slow mount does; the play run starts at once. The
// player is a script whose bytes 4096 to 8191 are the real player's, so it passes the program's
// identity test as the real one does; its pause is a read of a pipe nobody writes, in the shell
// itself, so a run ended in it leaves no process behind.
class SlowLoadTest : public ChooserTest {
 protected:
  // The identify run's pause: the 4 s of a large file on a slow mount.
  std::chrono::seconds pause = 4s;

  void SetUp() override {
    if (std::getenv("VIDORRA_TEST_LAUNCHER") != nullptr)
      GTEST_SKIP() << "the installed program's folder holds the installed player";
    ChooserTest::SetUp();
  }

  void PlacePlayer(const fs::path& player) override {
    const fs::path fifo = temp.Path() / "pause";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string script = "#!/bin/bash\ncase \" $* \" in\n  *\" -wid \"*) ;;\n  *) read -r -t " +
                         std::to_string(pause.count()) + " _ <>'" + fifo.string() +
                         "' ;;\nesac\nexec '" + std::string(VIDORRA_TEST_PLAYER) + "' \"$@\"\n";
    ASSERT_LT(script.size(), 4096u);
    script.resize(4095, '#');
    script += '\n';
    std::ifstream real(VIDORRA_TEST_PLAYER, std::ios::binary);
    std::string block(4096, '\0');
    ASSERT_TRUE(real.seekg(4096) && real.read(block.data(), 4096)) << "the player is too short";
    std::ofstream(player, std::ios::binary) << script << block;
    fs::permissions(player, fs::perms::owner_all);
  }

  // A run of the player that is no play run: the identify run, in its pause or reading.
  bool Identifying() {
    for (const long pid : MarkedProcesses()) {
      bool play = false;
      for (const std::string& arg : ArgumentsOf(pid)) play = play || arg == "-wid";
      const auto stat = testsupport::ReadProcessStat(pid);
      if (!play && stat && stat->Parent == program.Pid()) return true;
    }
    return false;
  }

  // Ctrl+O, the video's path and Return: true once the load's identify run is there.
  bool StartLoad() {
    const XWindow dialog = OpenDialog();
    if (dialog == 0) return false;
    xdriver::TypeLocation(X, video.string());
    X.Press("Return");
    return Gone(dialog) && xdriver::WaitFor([&] { return Identifying(); }, kWait);
  }

  void Keys(std::initializer_list<const char*> combos) { xdriver::PressInTurn(X, combos); }

  // File > Close from the keyboard.
  void CloseFromTheMenu() { Keys({"F10", "Down", "Down", "Return"}); }

  // The loaded file plays, with one player, in the window as it was, and neither an Open dialog
  // nor an error box came of what the user did meanwhile.
  void ExpectTheLoadPlayedAlone() {
    const std::optional<PlayRun> run = NewPlayRun(std::nullopt);
    ASSERT_TRUE(run.has_value()) << "the video did not play";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(X.FindWindowByTitle("Open", 0s), 0u) << "an Open dialog came of the load's input";
    EXPECT_EQ(X.FindWindowByTitle("Error", 0s), 0u) << "an error came of the load's input";
    EXPECT_EQ(PlayRuns(), std::vector<PlayRun>{*run}) << "not exactly one player";
    EXPECT_TRUE(X.Decorated(top)) << "full screen was entered";
  }
};

// Ctrl+O, File > Close, F11 and Escape while a file loads change nothing: no second Open, the
// file plays once it is read, in the window as it was, with one player; the window answers its
// menu key meanwhile. Close afterwards stops the player.
TEST_F(SlowLoadTest, CommandsDuringALoadAreDropped) {
  ASSERT_TRUE(StartLoad()) << "no identify run";
  const std::size_t before = xdriver::ViewableTopWindows(X).size();
  const auto pressed = Clock::now();
  X.Press("F10");
  EXPECT_TRUE(xdriver::WaitFor([&] { return xdriver::ViewableTopWindows(X).size() > before; }, 2s))
      << "the menu did not open during the load";
  std::printf("the menu opened %lld ms after F10, during the load\n",
              Millis(Clock::now() - pressed));
  std::this_thread::sleep_for(300ms);
  Keys({"Down", "Down", "Return"});
  X.Press("ctrl+o");
  X.Press("F11");
  X.Press("Escape");
  ASSERT_TRUE(Identifying()) << "the load ended before the commands were given";

  ExpectTheLoadPlayedAlone();
  EXPECT_EQ(X.Title(top), "Vidorra - " + video.string());

  CloseFromTheMenu();
  EXPECT_TRUE(xdriver::WaitFor([&] { return PlayRuns().empty(); }, kWait)) << "Close left it";
  EXPECT_TRUE(xdriver::WaitFor([&] { return X.Title(top) == "Vidorra"; }, kWait));
}

// Fifty rounds of Ctrl+O, F11, Return and Escape with no pause, while a file loads: one load,
// no false error, one player; the commands work again afterwards.
TEST_F(SlowLoadTest, FiftyFastRoundsOfKeysDuringALoad) {
  ASSERT_TRUE(StartLoad()) << "no identify run";
  for (int i = 0; i < 50; ++i) {
    X.Press("ctrl+o");
    X.Press("F11");
    X.Press("Return");
    X.Press("Escape");
  }
  X.Sync();
  ASSERT_TRUE(Identifying()) << "the load ended before the keys were given";
  ExpectTheLoadPlayedAlone();
  const XWindow dialog = OpenDialog();
  EXPECT_NE(dialog, 0u) << "Ctrl+O does nothing after the load";
  X.Press("Escape");
  EXPECT_TRUE(Gone(dialog));
}

enum class LoadEnding { AltF4, CloseButton, Term };

std::string LoadEndingName(const ::testing::TestParamInfo<LoadEnding>& ending) {
  switch (ending.param) {
    case LoadEnding::AltF4:
      return "AltF4";
    case LoadEnding::CloseButton:
      return "CloseButton";
    case LoadEnding::Term:
      break;
  }
  return "SIGTERM";
}

// An identify run that would outlast the wait for the program's end, and the time limit too: a
// program that took the ending only after the load would not end in time.
class SlowLoadEndingTest : public SlowLoadTest, public ::testing::WithParamInterface<LoadEnding> {
 public:
  SlowLoadEndingTest() { pause = 60s; }

 protected:
  // The exit status is checked here, and a program that ends right after the Open dialog's
  // location field has offered its completions may end with what GTK leaks there (strings of
  // the field's model, made in GTK's own functions). Under the address sanitizer these runs
  // leave leaks inside GTK to the suites that look for the program's own, and check the ending.
  std::map<std::string, std::string> MoreEnvironment() override {
    const char* inherited = std::getenv("LSAN_OPTIONS");
    if (inherited == nullptr) return {};
    const fs::path suppressions = temp.Path() / "lsan.supp";
    std::ofstream(suppressions) << "leak:libgtk-3.so\n";
    std::string options = inherited;
    const std::size_t at = options.find("suppressions=");
    if (at != std::string::npos) {
      const std::size_t from = at + std::string("suppressions=").size();
      const std::size_t end = options.find(':', from);
      std::ifstream shared(options.substr(from, end == std::string::npos ? end : end - from));
      std::ofstream(suppressions, std::ios::app) << shared.rdbuf();
      options.erase(at, end == std::string::npos ? end : end + 1 - at);
    }
    if (!options.empty() && options.back() != ':') options += ':';
    // Whole stacks, so that a leak made inside GTK is known by them.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    return {{"LSAN_OPTIONS", options + "suppressions=" + suppressions.string()},
            {"ASAN_OPTIONS", asanOptions + "fast_unwind_on_malloc=0"}};
  }
};

// Alt+F4, the close button and SIGTERM during a load end the program cleanly and at once, and no
// process of the program's is left.
TEST_P(SlowLoadEndingTest, EndsTheProgramDuringALoad) {
  ASSERT_TRUE(StartLoad()) << "no identify run";
  const auto asked = Clock::now();
  switch (GetParam()) {
    case LoadEnding::AltF4:
      X.Press("alt+F4");
      break;
    case LoadEnding::CloseButton:
      X.RequestClose(top);
      break;
    case LoadEnding::Term:
      kill(program.Pid(), SIGTERM);
      break;
  }
  const std::optional<int> status = program.Wait(kWait);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  std::printf("%s during a load: the program ended after %lld ms\n",
              LoadEndingName({GetParam(), 0}).c_str(), Millis(Clock::now() - asked));
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_TRUE(xdriver::WaitFor([&] { return MarkedProcesses().empty(); }, 2s))
      << "a process of the program's is left";
}

INSTANTIATE_TEST_SUITE_P(Endings, SlowLoadEndingTest,
                         ::testing::Values(LoadEnding::AltF4, LoadEnding::CloseButton,
                                           LoadEnding::Term),
                         LoadEndingName);

}  // namespace
