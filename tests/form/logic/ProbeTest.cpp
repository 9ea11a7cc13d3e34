// SPDX-License-Identifier: GPL-2.0-or-later
// ProbeFile with the stand-in player: what the player writes, how and when it ends.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "FormFixture.h"
#include "player/MediaProbe.h"
#include "player/PlayerContract.h"
#include "window/IdentifyRun.h"

namespace {

namespace fs = std::filesystem;
using headless::MessageKind;

const String FailedToOpen = u"Failed to open this file.";
const String UnknownFormat = u"Failed to open this file, unknown format or damaged.";
const String TimedOut = u"Failed to open this file, the player took too long to read it.";

struct ProbeCase {
  const char* name;
  std::vector<std::string> fixture;
  bool result;
  int width, height;
  bool damaged;  // "unknown format or damaged" shown
};

class ProbeTest : public PlayFormTest {
 protected:
  struct Outcome {
    bool Result = false;
    int Width = 0, Height = 0;
    std::vector<std::string> Events;
  };

  // Probes path as PlayFile does (sizes reset first) and checks that nothing is left open or
  // running afterwards.
  Outcome Probe(const String& path) {
    Form->FVideoWidth = 0;
    Form->FVideoHeight = 0;
    const auto fdsBefore = logic::OpenDescriptorCount();
    MarkEvents();
    Outcome outcome;
    outcome.Result = Form->ProbeFile(path);
    outcome.Width = Form->FVideoWidth;
    outcome.Height = Form->FVideoHeight;
    outcome.Events = FoldedWait(EventsSinceMark());
    if (fdsBefore) {
      EXPECT_EQ(logic::OpenDescriptorCount(), fdsBefore) << "a descriptor was left";
    }
    if (const auto children = logic::ChildProcessCount()) {
      EXPECT_EQ(*children, 0);
    }
    return outcome;
  }

  // One case of a table: the probe's result, sizes, events and message.
  void ProbeAndCheck(const ProbeCase& c) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    const Outcome outcome = Probe(Fixture("probe.bik", c.fixture));
    EXPECT_EQ(outcome.Result, c.result);
    EXPECT_EQ(outcome.Width, c.width);
    EXPECT_EQ(outcome.Height, c.height);
    EXPECT_EQ(outcome.Events, c.damaged ? ProbeEventsWithError : ProbeEvents);
    if (c.damaged) {
      ExpectMessage(UnknownFormat);
    } else {
      EXPECT_TRUE(headless::Messages().empty());
    }
  }

  void ExpectMessage(const String& text) {
    ASSERT_EQ(headless::Messages().size(), 1u);
    const headless::Message& m = headless::Messages().front();
    EXPECT_EQ(m.Kind, MessageKind::MessageDlg);
    EXPECT_EQ(m.Title, u"Error");
    EXPECT_EQ(m.Icon, headless::MessageIcon::Error);
    EXPECT_EQ(Utf8(m.Text), Utf8(text));
  }
};

TEST_F(ProbeTest, WhatThePlayerWritesAndHowItEnds) {
  const std::vector<ProbeCase> cases = {
      {"normal output",
       {"line MPlayer (stand-in)", "line ID_VIDEO_ID=0", "err warning: nothing\\n",
        "line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "line ID_VIDEO_FPS=25.000"},
       true,
       640,
       480,
       false},
      {"key split across two writes with a pause",
       {"out ID_VIDEO_WID", "sleep 300", "out TH=640\\nID_VIDEO_HEIGHT=480\\n"},
       true,
       640,
       480,
       false},
      {"value split across two writes with a pause",
       {"out ID_VIDEO_WIDTH=64", "sleep 300", "out 0\\r\\nID_VIDEO_HEIGHT=4", "sleep 300",
        "out 80"},
       true,
       640,
       480,
       false},
      {"lower-case key and blank before equals",
       {"line id_video_width=640", "line ID_VIDEO_HEIGHT =480"},
       true,
       0,
       0,
       false},
      {"later line wins",
       {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "line ID_VIDEO_WIDTH=800",
        "line ID_VIDEO_HEIGHT=600"},
       true,
       800,
       600,
       false},
      {"exit code 1 with valid keys",
       {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "exit 1"},
       false,
       0,
       0,
       true},
      {"only blanks", {"out  \\r\\n\\t \\n", "sleep 50", "out \\r\\n  "}, false, 0, 0, true},
      {"no output at all", {}, false, 0, 0, true},
      {"no key lines", {"line MPlayer (stand-in)", "line ID_LENGTH=12.00"}, true, 0, 0, false},
      {"more than 1 MB of output",
       {"line ID_VIDEO_WIDTH=640", "flood 1500000", "line ID_VIDEO_HEIGHT=480"},
       true,
       640,
       480,
       false},
      {"standard error only",
       {"err ID_VIDEO_WIDTH=256\\nID_VIDEO_HEIGHT=120\\n"},
       true,
       256,
       120,
       false},
      {"blank after a value with more output behind it",
       {"line ID_VIDEO_WIDTH=640 ", "line ID_VIDEO_HEIGHT=480"},
       true,
       0,
       480,
       false},
      {"blank after a value at the very end",
       {"line ID_VIDEO_HEIGHT=480", "out ID_VIDEO_WIDTH=640 "},
       true,
       640,
       480,
       false},
      {"hexadecimal height",
       {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=$1E0"},
       true,
       640,
       480,
       false},
      {"zero byte ends the output",
       {"line ID_VIDEO_WIDTH=640", "out \\0", "line ID_VIDEO_HEIGHT=480"},
       true,
       640,
       0,
       false},
      {"keys written right before the end",
       {"sleep 100", "out ID_VIDEO_WIDTH=640\\nID_VIDEO_HEIGHT=480", "exit 0"},
       true,
       640,
       480,
       false},
      {"crash after the keys",
       {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "crash"},
       false,
       0,
       0,
       true},
  };
  for (const ProbeCase& c : cases) {
    ProbeAndCheck(c);
  }
}

TEST_F(ProbeTest, OutputIsKeptAsItsLines) {
  const Outcome outcome = Probe(Fixture("lines.bik", {"out \\r\\n  ID_A=1\\r\\n\\r\\nID_VIDEO_WID",
                                                      "sleep 200", "out TH=640\\rID_B=2\\n  \\n"}));
  EXPECT_TRUE(outcome.Result);
  std::vector<std::string> lines;
  for (int i = 0; i < Form->FOutputLines->Count(); ++i)
    lines.push_back(Utf8((*Form->FOutputLines)[i]));
  EXPECT_EQ(lines, (std::vector<std::string>{"ID_A=1", "", "ID_VIDEO_WIDTH=640", "ID_B=2"}));
}

TEST_F(ProbeTest, NotAPlayerFixture) {
  const String path = Media.File("not-a-video.bik");
  logic::WriteBytes(logic::ToPath(path), "just some text\n");
  const Outcome outcome = Probe(path);
  EXPECT_FALSE(outcome.Result);
  EXPECT_EQ(outcome.Events, ProbeEventsWithError);
  ExpectMessage(UnknownFormat);
}

// The one test that takes the whole time limit.
TEST_F(ProbeTest, PlayerThatNeverEndsIsStoppedAfterTheTimeLimit) {
  const String path = Fixture("hang.bik", {"line ID_VIDEO_WIDTH=640", "hang"});
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome = Probe(path);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  // Not given up early; the slack is the tick counter's resolution (a Windows tick is ~16 ms).
  EXPECT_GE(waited.count(), static_cast<long long>(ProbeTimeLimit) - 20);
  EXPECT_FALSE(outcome.Result);
  EXPECT_EQ(outcome.Width, 0);
  EXPECT_EQ(outcome.Events, ProbeEventsWithError);
  // Not called damaged: the player said nothing about the file.
  ExpectMessage(TimedOut);
}

// A slow player that answers well inside the limit is read, not given up on.
TEST_F(ProbeTest, PlayerThatAnswersLateButWithinTheTimeLimitIsRead) {
  const DWORD late = ProbeTimeLimit * 8 / 10;
  const Outcome outcome =
      Probe(Fixture("slow.bik", {"sleep " + std::to_string(late), "line ID_VIDEO_WIDTH=640",
                                 "line ID_VIDEO_HEIGHT=480"}));
  EXPECT_TRUE(outcome.Result);
  EXPECT_EQ(outcome.Width, 640);
  EXPECT_EQ(outcome.Height, 480);
  EXPECT_EQ(outcome.Events, ProbeEvents);
  EXPECT_TRUE(headless::Messages().empty());
}

// What the player writes past the kept output is read and dropped, and the run is followed to
// its end: its exit code still counts, and the lines kept are the first ones.
TEST_F(ProbeTest, OutputPastTheLimitIsReadToItsEndAndDropped) {
  const std::string past = "flood " + std::to_string(ProbeOutputLimit + 1024 * 1024);
  const std::vector<ProbeCase> cases = {
      {"keys before it",
       {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", past},
       true,
       640,
       480,
       false},
      {"a key after it",
       {"line ID_VIDEO_WIDTH=640", past, "line ID_VIDEO_HEIGHT=480"},
       true,
       640,
       0,
       false},
      {"exit code 3 after it",
       {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", past, "exit 3"},
       false,
       0,
       0,
       true},
  };
  for (const ProbeCase& c : cases) {
    ProbeAndCheck(c);
    std::size_t kept = 0;
    for (int i = 0; i < Form->FOutputLines->Count(); ++i) kept += (*Form->FOutputLines)[i].size();
    EXPECT_LE(kept, ProbeOutputLimit);
  }
}

// The process's peak resident memory in KiB since the last ResetPeakMemory, where the system
// tells it.
std::optional<long long> PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return std::nullopt;
}
// What the probe may add to it: the output kept and the lines made of it. The address sanitizer
// holds freed memory back instead of reusing it, so each copy made on the way counts there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long long AllowedGrowthKiB = 160 * 1024;
#else
constexpr long long AllowedGrowthKiB = 64 * 1024;
#endif
bool ResetPeakMemory() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// A player that writes a gibibyte, or writes without end: the memory stays small, and the one
// without end meets the time limit and its message.
TEST_F(ProbeTest, EndlessOrHugeOutputKeepsTheMemorySmall) {
  struct Case {
    const char* name;
    std::vector<std::string> fixture;
    bool result;
  };
  std::vector<Case> cases = {
      {"without end", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "endless"}, false},
  };
#ifdef __linux__
  // Where the memory can be read back; elsewhere it would only show the pipe's speed.
  cases.push_back(
      {"1 GiB", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "flood 1073741824"}, true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    const bool measured = ResetPeakMemory();
    const auto before = PeakMemoryKiB();
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = Probe(Fixture("flood.bik", c.fixture));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    const auto after = PeakMemoryKiB();
    EXPECT_EQ(outcome.Result, c.result);
    if (c.result) {
      EXPECT_EQ(outcome.Width, 640);
      EXPECT_EQ(outcome.Height, 480);
      EXPECT_TRUE(headless::Messages().empty());
    } else {
      ExpectMessage(TimedOut);
    }
    if (measured && before && after) {
      std::printf("%s of output: peak resident memory %lld MiB, %lld MiB before, in %lld ms\n",
                  c.name, *after / 1024, *before / 1024, static_cast<long long>(took.count()));
      // Far below the output, which a program that kept it all would hold several times over.
      EXPECT_LT(*after - *before, AllowedGrowthKiB);
    }
  }
}

TEST_F(ProbeTest, PlayerThatCannotBeStarted) {
  std::filesystem::remove(Program.Path() / logic::ToPath(PlayerExeName));
  const Outcome outcome = Probe(Video("v.bik", 640, 480));
  EXPECT_FALSE(outcome.Result);
  EXPECT_EQ(outcome.Events, ProbeEventsWithError);
  ExpectMessage(FailedToOpen);
}

TEST_F(ProbeTest, PipeThatCannotBeCreated) {
  const String path = Video("v.bik", 640, 480);
  // Once with descriptors to spare: an instrumented build checks each call site on its first
  // run, and those checks need descriptors of their own.
  ASSERT_TRUE(Probe(path).Result);
  headless::Reset();
  fs::remove(Program.Path() / standin::RecordIdentify);
  Outcome outcome;
  {
    logic::DescriptorsExhausted exhausted;
    if (!exhausted.Active()) GTEST_SKIP() << "no way to exhaust descriptors here";
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    ASSERT_FALSE(CreatePipe(&readEnd, &writeEnd, &attributes, 0)) << "the limit did not bite";
    outcome = Probe(path);
  }
  EXPECT_FALSE(outcome.Result);
  EXPECT_EQ(outcome.Events, ProbeEventsWithError);
  ExpectMessage(FailedToOpen);
  EXPECT_FALSE(IdentifyRecord()) << "the player was started";
}

// A directory below base whose path is about length characters long: long, but within what
// every platform takes for a directory.
fs::path Deepen(fs::path dir, std::size_t length) {
  for (char c = 'a'; dir.string().size() + 1 < length; ++c) {
    dir /= std::string(std::min<std::size_t>(40, length - dir.string().size() - 1), c);
  }
  fs::create_directories(dir);
  return dir;
}

TEST_F(ProbeTest, LongCommandLinesAreNotCutShort) {
  // Both the player's path and the media path long: the line is well past 512 characters.
  const fs::path programDir = Deepen(Program.Path(), 240);
  logic::PlaceTestPlayer(programDir);
  AppDir = logic::ToString(programDir) + PathDelim;
  const fs::path file = Deepen(Media.Path(), 240) / (std::string(10, 'v') + ".bik");
  logic::WriteFixture(file, {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480"});
  const String path = logic::ToString(file);
  ASSERT_GT(IdentifyCommandLine(PlayerExePath(AppDir), path).size(), 512u);

  const Outcome outcome = Probe(path);
  EXPECT_TRUE(outcome.Result);
  EXPECT_EQ(outcome.Width, 640);
  const auto record = logic::ReadRecord(programDir, standin::RecordIdentify);
  ASSERT_TRUE(record);
  ASSERT_FALSE(record->Args.empty());
  EXPECT_TRUE(logic::IsIdentifyName(record->Args.back(), Utf8(path))) << record->Args.back();
}

TEST_F(ProbeTest, CommandLinePastThePlatformLimit) {
  const String path = u"/" + String(MaxCommandLineLength, u'v') + u".bik";
  const Outcome outcome = Probe(path);
  EXPECT_FALSE(outcome.Result);
  EXPECT_EQ(outcome.Events, ProbeEventsWithError);
  ExpectMessage(FailedToOpen);
  EXPECT_FALSE(IdentifyRecord());
}

TEST_F(ProbeTest, IdentifyRunGetsThePipeAndNothingElse) {
  ASSERT_TRUE(Probe(Video("v.bik", 640, 480)).Result);
  const auto record = IdentifyRecord();
  ASSERT_TRUE(record);
  if (record->Fds != "?") {
    // The standard ones and the file's alias, which the run reads the file through.
    EXPECT_EQ(record->Fds, "0 1 2 3");
  }
  EXPECT_TRUE(std::filesystem::equivalent(record->Cwd, std::filesystem::current_path()));
}

// Whatever the pipe holds is taken, and no read asks for more than that, so none can block: a
// read that would wait is released after a while by one more byte, which then shows.
TEST_F(ProbeTest, ReadingThePipeNeverWaits) {
  for (const DWORD waiting : {0u, 1u, 10239u, 10240u, 10241u, 20480u, 30727u}) {
    SCOPED_TRACE(waiting);
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &attributes, 65536));
    std::string bytes(waiting, '\0');
    for (DWORD i = 0; i < waiting; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    DWORD written = 0;
    if (waiting > 0) {
      ASSERT_TRUE(WriteFile(writeEnd, bytes.data(), waiting, &written, nullptr));
      ASSERT_EQ(written, waiting);
    }
    std::atomic<bool> done{false};
    std::thread release([&] {
      if (!logic::WaitUntil([&] { return done.load(); }, std::chrono::seconds(5))) {
        DWORD one = 0;
        WriteFile(writeEnd, "!", 1, &one, nullptr);
      }
    });
    std::string output;
    Form->ReadPlayerOutput(readEnd, output);
    done = true;
    release.join();
    EXPECT_EQ(output.size(), bytes.size());
    EXPECT_TRUE(output == bytes);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
  }
}

}  // namespace
