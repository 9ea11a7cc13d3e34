// SPDX-License-Identifier: GPL-2.0-or-later
// One load at a time: while PlayFile checks, probes and starts a file, the window's events are
// handled (so it repaints and takes Exit), and the commands that start, stop or resize playback
// that come with them are dropped. The stand-in's identify run waits for a file that the test
// writes from inside that handling, so the run ends only if the probe handles events while it
// waits.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "FormFixture.h"
#include "window/Homepage.h"
#include "window/IdentifyRun.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const String TimedOut = u"Failed to open this file, the player took too long to read it.";

class LoadTest : public PlayFormTest {
 protected:
  // A 640 x 480 video whose identify run waits until Release() has been called.
  String SlowVideo(const std::string& name) {
    return Fixture(name, {"await " + FixtureText(ReleaseFile()), "line ID_VIDEO_WIDTH=640",
                          "line ID_VIDEO_HEIGHT=480"});
  }
  fs::path ReleaseFile() const { return Media.Path() / "released"; }
  void Release() { logic::WriteBytes(ReleaseFile(), ""); }

  // Runs action at the first handling of events after the load has started the player's run:
  // the first one comes before the run, the next ones from the probe's wait.
  void DuringTheRun(std::function<void()> action) {
    headless::QueueInput([action = std::move(action)] { headless::QueueInput(action); });
  }

  int Children() const { return logic::ChildProcessCount().value_or(0); }
};

// Every way the user gives a playback command, many times over, as a hurried user does.
void GiveEveryPlaybackCommand(TPlayForm& form, const String& other) {
  for (int i = 0; i < 50; ++i) {
    headless::PressKey(form, 'O', ssCtrl);
    form.OpenMenuItem->Click();
    form.CloseMenuItem->Click();
    headless::PressKey(form, VK_F11);
    form.FullscreenMenuItem->Click();
    headless::PressKey(form, VK_ESCAPE);
    // As a dropped file would.
    form.PlayFile(other);
  }
}

TEST_F(LoadTest, CommandsDuringALoadAreDroppedAndOnePlayerRuns) {
  const String path = SlowVideo("slow.bik");
  const String other = Video("other.bik", 320, 240);
  const int childrenBefore = Children();
  // Queued before the run, and again while it runs; the second handling then lets it end.
  headless::QueueInput([&] { GiveEveryPlaybackCommand(*Form, other); });
  DuringTheRun([&] {
    GiveEveryPlaybackCommand(*Form, other);
    Release();
  });
  fs::remove(Program.Path() / standin::RecordPlay);
  Form->PlayFile(path);

  EXPECT_TRUE(headless::OpenDialogs().empty()) << "an Open dialog was shown during the load";
  EXPECT_TRUE(headless::Messages().empty()) << Utf8(headless::Messages().front().Text);
  EXPECT_EQ(Form->FVideoWidth, 640);
  EXPECT_EQ(Form->FVideoHeight, 480);
  EXPECT_EQ(Utf8(Form->FFileName), Utf8(path));
  EXPECT_NE(PlayerProcess, nullptr);
  EXPECT_EQ(Form->ClientWidth(), 640);
  EXPECT_EQ(Form->ClientHeight(), 480);
  // Full screen was not entered, nor left half way.
  EXPECT_FALSE(Form->FullscreenMenuItem->Checked());
  EXPECT_EQ(Form->BorderStyle(), bsSizeable);
  EXPECT_EQ(Form->Menu(), Form->MainMenu);
  const auto record = PlayRecord();
  ASSERT_TRUE(record) << "the player did not start";
  EXPECT_EQ(record->Args.back(), Utf8(path));
  if (logic::ChildProcessCount()) {
    EXPECT_EQ(Children(), childrenBefore + 1) << "not exactly one player runs";
  }

  // Afterwards the commands work again: Close stops what plays.
  Form->CloseMenuItem->Click();
  ExpectIdle();
  if (logic::ChildProcessCount()) {
    EXPECT_EQ(Children(), childrenBefore);
  }
  if (const auto runs = logic::ProcessRuns(record->Pid)) {
    EXPECT_FALSE(*runs) << "Close left the player running";
  }
}

// Whatever way the load ends, the commands are taken again after it.
TEST_F(LoadTest, CommandsWorkAgainAfterEveryEndingOfALoad) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> loads = {
      {"played", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480"}},
      {"probe failed", {"line ID_VIDEO_WIDTH=640", "exit 1"}},
      {"no size", {"line ID_VIDEO_WIDTH=640"}},
  };
  for (const auto& [name, fixture] : loads) {
    SCOPED_TRACE(name);
    headless::Reset();
    Form->PlayFile(Fixture("first.bik", fixture));
    EXPECT_TRUE(Form->PlaybackCommandAllowed());
    const String next = Video("next.bik", 320, 240);
    headless::ScriptOpenDialog(next);
    Form->OpenMenuItem->Click();
    EXPECT_EQ(headless::OpenDialogs().size(), 1u);
    EXPECT_EQ(Utf8(Form->FFileName), Utf8(next));
    headless::PressKey(*Form, VK_F11);
    EXPECT_TRUE(Form->FullscreenMenuItem->Checked());
    headless::PressKey(*Form, VK_ESCAPE);
    EXPECT_FALSE(Form->FullscreenMenuItem->Checked());
    Form->CloseMenuItem->Click();
    ExpectIdle();
  }
}

struct EndingCase {
  const char* name;
  std::function<void(TPlayForm&)> end;
  bool beforeTheRun;  // the ending comes with the events handled before the run starts
};
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class LoadEndingTest : public LoadTest, public ::testing::WithParamInterface<EndingCase> {};

// Exit, Alt+F4 and the close button during a load end the load at once and quietly: no message,
// no player started, the identify run ended, the cursor back, and the loop told to end. A load
// that did not give up would run into the time limit and its message.
TEST_P(LoadEndingTest, ExitDuringALoadEndsItQuietly) {
  const EndingCase& c = GetParam();
  const int childrenBefore = Children();
  const String path = Fixture("hang.bik", {"line ID_VIDEO_WIDTH=640", "hang"});
  TPlayForm& form = *Form;
  if (c.beforeTheRun) {
    headless::QueueInput([&form, &c] { c.end(form); });
  } else {
    // Once the run has begun, so that it is there to be ended (a slow system starts it late).
    DuringTheRun([this, &form, &c] {
      EXPECT_TRUE(logic::WaitUntil([this] { return IdentifyRecord().has_value(); },
                                   std::chrono::seconds(10)));
      c.end(form);
    });
  }
  Form->PlayFile(path);

  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(headless::Messages().empty()) << Utf8(headless::Messages().front().Text);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(PlayerProcess, nullptr);
  EXPECT_FALSE(fs::exists(Program.Path() / standin::RecordPlay)) << "a player was started";
  const auto identify = IdentifyRecord();
  EXPECT_EQ(identify.has_value(), !c.beforeTheRun);
  if (identify) {
    if (const auto runs = logic::ProcessRuns(identify->Pid)) {
      EXPECT_FALSE(*runs) << "the identify run was left running";
    }
  }
  if (logic::ChildProcessCount()) {
    EXPECT_EQ(Children(), childrenBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LoadEndingTest,
    ::testing::Values(
        EndingCase{"Exit", [](TPlayForm& f) { f.ExitMenuItem->Click(); }, false},
        EndingCase{"AltF4", [](TPlayForm& f) { headless::PressKey(f, VK_F4, ssAlt); }, false},
        EndingCase{"CloseButton", [](TPlayForm& f) { headless::PressCloseButton(f); }, false},
        EndingCase{"AltF4BeforeTheRun", [](TPlayForm& f) { headless::PressKey(f, VK_F4, ssAlt); },
                   true}),
    [](const ::testing::TestParamInfo<EndingCase>& c) { return std::string(c.param.name); });

struct HelpCase {
  const char* name;
  std::function<TMenuItem*(TPlayForm&)> item;
  std::size_t messages;    // the message boxes the item shows
  std::size_t shellCalls;  // the addresses it opens
};
void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }

class LoadHelpTest : public LoadTest, public ::testing::WithParamInterface<HelpCase> {};

// The Help menu works during a load; what it opens holds the probe inside the window's events
// for as long as the user keeps it (a modal box) or the desktop takes (the homepage's opener).
// Here that lasts past the time limit, the run still going, and the file is good all the same.
TEST_P(LoadHelpTest, TimeInTheHelpMenuDoesNotCountAgainstTheLimit) {
  const HelpCase& c = GetParam();
  const String path = SlowVideo("slow.bik");
  TPlayForm& form = *Form;
  DuringTheRun([this, &form, &c] {
    c.item(form)->Click();
    // The box stays open, or the opener busy, this long; the run is released only after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(ProbeTimeLimit + 1000));
    headless::QueueInput([this] { Release(); });
  });
  Form->PlayFile(path);

  std::string shown;
  for (const headless::Message& message : headless::Messages())
    shown += " \"" + Utf8(message.Text) + "\"";
  ASSERT_EQ(headless::Messages().size(), c.messages) << "shown:" << shown;
  for (const headless::Message& message : headless::Messages()) {
    EXPECT_EQ(Utf8(message.Title), "About") << Utf8(message.Text);
  }
  ASSERT_EQ(headless::ShellCalls().size(), c.shellCalls);
  for (const headless::ShellCall& call : headless::ShellCalls()) {
    EXPECT_EQ(Utf8(call.File), Utf8(HomepageAddress));
  }
  EXPECT_EQ(Form->FVideoWidth, 640);
  EXPECT_EQ(Form->FVideoHeight, 480);
  EXPECT_EQ(Utf8(Form->FFileName), Utf8(path));
  EXPECT_NE(PlayerProcess, nullptr);
  EXPECT_TRUE(PlayRecord()) << "the player did not start";
  Form->CloseMenuItem->Click();
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    HelpItems, LoadHelpTest,
    ::testing::Values(HelpCase{"About", [](TPlayForm& f) { return f.AboutMenuItem; }, 1, 0},
                      HelpCase{"Homepage", [](TPlayForm& f) { return f.HomepageMenuItem; }, 0, 1}),
    [](const ::testing::TestParamInfo<HelpCase>& c) { return std::string(c.param.name); });

// While the player takes its time, the window's events are handled over and over: the longest
// time without is printed, the figure a user feels as the window freezing.
TEST_F(LoadTest, EventsAreHandledWhileTheFileIsIdentified) {
  const String path =
      Fixture("slow.bik", {"sleep 1500", "line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480"});
  std::vector<Clock::time_point> handled;
  std::function<void()> note = [&] {
    handled.push_back(Clock::now());
    headless::QueueInput(note);
  };
  headless::QueueInput(note);
  const auto started = Clock::now();
  ASSERT_TRUE(Form->ProbeFile(path));
  const auto ended = Clock::now();
  // Before the run, during it, and once after the cursor is back.
  ASSERT_GE(handled.size(), 3u);
  Clock::duration longest{};
  for (std::size_t i = 1; i < handled.size(); ++i)
    longest = std::max(longest, handled[i] - handled[i - 1]);
  const auto ms = [](Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  std::printf(
      "a 1.5 s identify run: %zu handlings of the window's events in %lld ms, "
      "the longest gap %lld ms\n",
      handled.size(), ms(ended - started), ms(longest));
  EXPECT_EQ(Form->FVideoWidth, 640);
  EXPECT_TRUE(headless::Messages().empty());
}

}  // namespace
