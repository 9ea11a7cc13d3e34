// SPDX-License-Identifier: GPL-2.0-or-later
// PlayFile, StopPlayback and the Open and Close commands on the headless window system, with
// the stand-in player.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>
#include <limits>
#include <random>

#include "CommandLine.h"
#include "FormFixture.h"
#include "player/PlayerContract.h"
#include "player/PlayerIdentity.h"

namespace {

namespace fs = std::filesystem;
using headless::MessageIcon;
using headless::MessageKind;

class PlaybackTest : public PlayFormTest {
 public:
  fs::path PlayerFile() const { return Program.Path() / logic::ToPath(PlayerExeName); }

  // Plays path and waits for the stand-in to be running; its record then.
  logic::StandinRecord PlayAndWait(const String& path) {
    fs::remove(Program.Path() / standin::RecordPlay);
    Form->PlayFile(path);
    EXPECT_NE(PlayerProcess, nullptr);
    const auto record = PlayRecord();
    EXPECT_TRUE(record) << "the player did not start";
    return record.value_or(logic::StandinRecord{});
  }

  void ExpectPlaying(const String& path) {
    EXPECT_EQ(Form->FFileName, path);
    EXPECT_NE(PlayerProcess, nullptr);
    EXPECT_EQ(Utf8(Form->Caption()), Utf8(u"Vidorra - " + path));
    EXPECT_EQ(Form->Color(), clBlack);
  }

  // The play run's arguments after the program, for this platform's player.
  std::vector<std::string> PlayArguments(const String& path) const {
    std::vector<std::string> args = {
        "-wid", std::to_string(reinterpret_cast<std::uintptr_t>(Form->Handle()))};
    const auto add = [&args](const String& pieces) {
      const std::vector<String> split = SplitCommandLine(u"p" + pieces);
      for (std::size_t i = 1; i < split.size(); ++i) args.push_back(Utf8(split[i]));
    };
    add(PlayerVideoOutputOption);
    add(u" -colorkey 0x000000 -framedrop -autosync 100 -vf screenshot -slave -quiet -identify");
    add(PlayerPriorityOption);
    args.push_back(Utf8(path));
    return args;
  }
};

TEST_F(PlaybackTest, FormCreateSetsUpAnIdleForm) {
  EXPECT_EQ(CreatedAppDir, ExtractFilePath(Application->ExeName()));
  ASSERT_FALSE(CreatedAppDir.empty());
  EXPECT_EQ(CreatedAppDir.back(), PathDelim);
  ASSERT_TRUE(Form->FOutputLines);
  EXPECT_EQ(Form->FOutputLines->Count(), 0);
  EXPECT_EQ(Form->FSavedColor, clBtnFace);
  ExpectIdle();
}

TEST_F(PlaybackTest, PlayingAFile) {
  const String path = Video("intro.bik", 640, 480);
  const logic::StandinRecord record = PlayAndWait(path);
  ExpectPlaying(path);
  EXPECT_EQ(Form->FVideoWidth, 640);
  EXPECT_EQ(Form->FVideoHeight, 480);
  EXPECT_TRUE(headless::Messages().empty());
  EXPECT_EQ(record.Args, PlayArguments(path));
  EXPECT_TRUE(fs::equivalent(record.Cwd, Program.Path())) << record.Cwd;
  // No standard handles and nothing else of the program's.
  if (record.Fds != "?") {
    EXPECT_EQ(record.Fds, "0 1 2");
  }
  EXPECT_EQ(headless::ActivateCalls(), std::vector<HWND>{Form->Handle()});
  if (const auto runs = logic::ProcessRuns(record.Pid)) {
    EXPECT_TRUE(*runs);
  }
}

TEST_F(PlaybackTest, WindowHandleIsWrittenUnsigned) {
  const logic::StandinRecord record = PlayAndWait(Video("v.bik", 320, 200));
  ASSERT_GE(record.Args.size(), 2u);
  EXPECT_EQ(record.Args[0], "-wid");
  EXPECT_EQ(record.Args[1], Utf8(UIntToStr(reinterpret_cast<std::uintptr_t>(Form->Handle()))));
  EXPECT_EQ(record.Args[1].find('-'), std::string::npos);
}

struct FailureRow {
  const char* name;
  // Prepares the case and gives the path to play.
  std::function<String(PlaybackTest&)> arrange;
  std::vector<std::string> events;
  String text;  // empty: nothing shown
  MessageKind kind;
  bool launchFailed;
  bool probed;
};

TEST_F(PlaybackTest, EveryFailureWithItsMessageAndState) {
  const std::vector<FailureRow> rows = {
      {"player missing",
       [](PlaybackTest& t) {
         fs::remove(t.PlayerFile());
         return t.Video("v.bik", 640, 480);
       },
       {"message:Error"},
       u"Player error, please reinstall this software.",
       MessageKind::MessageDlg,
       false,
       false},
      {"player not the expected build",
       [](PlaybackTest& t) {
         fs::remove(t.PlayerFile());
         std::string bytes(9000, '\0');
         for (const TPlayerIdentityEntry& e : PlayerIdentity) {
           bytes[static_cast<std::size_t>(PlayerIdentityOffset + e.Position)] =
               static_cast<char>(e.Value ^ 0xFF);
         }
         logic::WriteBytes(t.PlayerFile(), bytes);
         return t.Video("v.bik", 640, 480);
       },
       {"message:Error"},
       u"Player error, please reinstall this software.",
       MessageKind::MessageDlg,
       false,
       false},
      {"chosen file does not exist",
       [](PlaybackTest& t) { return t.Media.File("missing.bik"); },
       {},
       u"",
       MessageKind::MessageDlg,
       false,
       false},
      {"probe fails",
       [](PlaybackTest& t) {
         return t.Fixture("bad.bik", {"line ID_VIDEO_WIDTH=640", "exit 1"});
       },
       ProbeEventsWithError, u"Failed to open this file, unknown format or damaged.",
       MessageKind::MessageDlg, false, true},
      {"width 0 after the probe",
       [](PlaybackTest& t) { return t.Fixture("w0.bik", {"line ID_VIDEO_HEIGHT=480"}); },
       {"cursor:-11", "process", "cursor:0", "process", "message:Error"},
       u"Cannot open this file.",
       MessageKind::MessageBoxW,
       false,
       true},
      {"height 0 after the probe",
       [](PlaybackTest& t) {
         return t.Fixture("h0.bik", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=abc"});
       },
       {"cursor:-11", "process", "cursor:0", "process", "message:Error"},
       u"Cannot open this file.",
       MessageKind::MessageBoxW,
       false,
       true},
      {"player cannot be started",
       [](PlaybackTest& t) {
         // The player goes away after identifying the file.
         const fs::path player = t.PlayerFile();
         return t.Fixture("gone.bik", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480",
                                       "move " + FixtureText(player) + " => " +
                                           FixtureText(player.string() + ".gone")});
       },
       {"cursor:-11", "process", "cursor:0", "process", "message:Error"},
       u"Cannot play.",
       MessageKind::MessageBoxW,
       true,
       true},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row from a fresh program directory.
    fs::remove_all(Program.Path());
    fs::create_directory(Program.Path());
    logic::PlaceTestPlayer(Program.Path());
    headless::Reset();
    const String path = row.arrange(*this);
    Form->PlayFile(path);

    EXPECT_EQ(FoldedWait(headless::Events()), row.events);
    if (row.text.empty()) {
      EXPECT_TRUE(headless::Messages().empty());
    } else {
      ASSERT_EQ(headless::Messages().size(), 1u);
      const headless::Message& m = headless::Messages().front();
      EXPECT_EQ(Utf8(m.Text), Utf8(row.text));
      EXPECT_EQ(m.Kind, row.kind);
      EXPECT_EQ(m.Title, u"Error");
      EXPECT_EQ(m.Icon, MessageIcon::Error);
      if (row.kind == MessageKind::MessageBoxW) {
        EXPECT_EQ(m.Owner, Form->Handle());
        EXPECT_EQ(m.Flags, MB_ICONERROR);
      }
    }
    if (row.launchFailed) {
      EXPECT_EQ(Form->FFileName, path);
      EXPECT_EQ(PlayerProcess, nullptr);
      EXPECT_EQ(Utf8(Form->Caption()), Utf8(u"Vidorra - " + path));
      EXPECT_EQ(Form->Color(), clBlack);
    } else {
      ExpectIdle();
    }
    EXPECT_EQ(static_cast<bool>(IdentifyRecord()), row.probed);
    EXPECT_TRUE(headless::ActivateCalls().empty());
    if (const auto children = logic::ChildProcessCount()) {
      EXPECT_EQ(*children, 0);
    }
  }
}

TEST_F(PlaybackTest, FittingAndCentringOnTheDesktop) {
  struct Desktop {
    int left, top, width, height;
  };
  // 656 x 539 outside: each desktop holds it, so it is centred on the desktop.
  const Desktop desktops[] = {{0, 0, 1024, 768}, {-1280, 30, 2960, 1050}, {0, 0, 657, 540}};
  for (const Desktop& d : desktops) {
    SCOPED_TRACE(d.left);
    Form->StopPlayback();
    headless::SetDesktop(d.left, d.top, d.width, d.height);
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
    PlayAndWait(Video("v.bik", 640, 480));
    EXPECT_EQ(Form->ClientWidth(), 640);
    EXPECT_EQ(Form->ClientHeight(), 480);
    // Integer division that truncates toward zero.
    EXPECT_EQ(Form->Left(), d.left + (d.width - Form->Width()) / 2);
    EXPECT_EQ(Form->Top(), d.top + (d.height - Form->Height()) / 2);
  }
  EXPECT_EQ(Form->Width(), 656);
  EXPECT_EQ(Form->Height(), 539);
  EXPECT_EQ(Form->Left(), 0);
  EXPECT_EQ(Form->Top(), 0);
}

// The default frame adds 16 x 59 (8 + 8 across; caption 31, menu bar 20 and 8 down); the
// desktop is 1024 x 768.
TEST_F(PlaybackTest, VideoLargerThanTheWorkAreaIsFittedAndCentredInIt) {
  struct Case {
    const char* what;
    int areaLeft, areaTop, areaWidth, areaHeight;
    int videoWidth, videoHeight;
    int clientWidth, clientHeight, left, top;
  };
  const Case cases[] = {
      // Fits exactly: its own size, in the work area, which the desktop's centre would leave.
      {"fits exactly", 0, 0, 656, 539, 640, 480, 640, 480, 0, 0},
      {"1 px too wide", 0, 0, 655, 539, 640, 480, 639, 479, 0, 0},
      {"1 px too tall", 0, 0, 656, 538, 640, 480, 639, 479, 0, 0},
      {"too tall", 0, 0, 1024, 500, 640, 480, 588, 441, 210, 0},
      {"too wide", 0, 0, 1024, 768, 1280, 720, 1008, 567, 0, 71},
      {"both, square", 0, 0, 1024, 768, 2048, 2048, 709, 709, 149, 0},
      // 712 x 0.5625 = 400.5: to the even neighbour, as the aspect rule rounds.
      {"half to even", 0, 0, 728, 700, 1280, 720, 712, 400, 0, 120},
      // 790 wide would give 386, which the aspect rule widens to 791: one less is kept as it is.
      {"kept by the aspect rule", 0, 0, 806, 700, 2048, 1000, 789, 385, 0, 128},
      // Below the smallest window: never left of or above the work area.
      {"tiny work area", 0, 0, 100, 50, 640, 480, 1, 1, 41, 0},
      {"work area off the origin", 100, 40, 800, 600, 1600, 900, 784, 441, 100, 90},
      {"work area left of the origin", -1280, 30, 1280, 994, 2048, 2048, 935, 935, -1116, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form->StopPlayback();
    headless::SetWorkArea(c.areaLeft, c.areaTop, c.areaWidth, c.areaHeight);
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
    const String path = Video("v.bik", c.videoWidth, c.videoHeight);
    PlayAndWait(path);
    ExpectPlaying(path);
    EXPECT_EQ(Form->ClientWidth(), c.clientWidth);
    EXPECT_EQ(Form->ClientHeight(), c.clientHeight);
    EXPECT_EQ(Form->Left(), c.left);
    EXPECT_EQ(Form->Top(), c.top);
    const bool fitted = c.clientWidth != c.videoWidth || c.clientHeight != c.videoHeight;
    if (fitted && Form->Width() <= c.areaWidth && Form->Height() <= c.areaHeight) {
      EXPECT_GE(Form->Left(), c.areaLeft);
      EXPECT_GE(Form->Top(), c.areaTop);
      EXPECT_LE(Form->Left() + Form->Width(), c.areaLeft + c.areaWidth);
      EXPECT_LE(Form->Top() + Form->Height(), c.areaTop + c.areaHeight);
    }
    // The aspect rule, now active, leaves the fitted shape as it is.
    Form->FormResize(Form);
    EXPECT_EQ(Form->ClientWidth(), c.clientWidth);
    EXPECT_EQ(Form->ClientHeight(), c.clientHeight);
  }
}

// The window system holds the client at least 85 wide while the menu bar is attached, as GTK's
// menu bar does. Over random videos and work areas the fitted window lies, frame included,
// inside the work area, is never narrower than that, and the aspect rule leaves it as it is.
TEST_F(PlaybackTest, FittedWindowsStayInTheWorkAreaAndKeepTheirSize) {
  headless::SetFrame({.MinClientWidth = 85});
  std::mt19937 random(1221);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  struct Case {
    int videoWidth, videoHeight, areaLeft, areaTop, areaWidth, areaHeight;
  };
  // The narrow and the flat first, on the default desktop, then random ones.
  std::vector<Case> cases = {{16, 2048, 0, 0, 1024, 768},
                             {64, 2048, 0, 0, 1024, 768},
                             {2048, 16, 0, 0, 1024, 768},
                             {1, 2048, 0, 0, 1024, 768},
                             {3284, 348, 0, 0, 487 + 16, 479 + 59}};
  // A few dozen: each is two runs of the stand-in, and the pure fit has its own larger test.
  for (int i = 0; i < 60; ++i) {
    const auto size = [&] { return pick(0, 2) == 0 ? pick(1, 100) : pick(1, 1 << pick(6, 13)); };
    cases.push_back({size(), size(), pick(0, 200), pick(0, 60), pick(160, 2500), pick(120, 1600)});
  }
  // Each work area on a desktop that holds it; a video the work area holds is centred on that
  // desktop as ever, one fitted to it inside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "video " << c.videoWidth << " x " << c.videoHeight
                                    << ", work area " << c.areaWidth << " x " << c.areaHeight);
    Form->StopPlayback();
    headless::SetDesktop(0, 0, c.areaLeft + c.areaWidth + 100, c.areaTop + c.areaHeight);
    headless::SetWorkArea(c.areaLeft, c.areaTop, c.areaWidth, c.areaHeight);
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
    PlayAndWait(Video("v.bik", c.videoWidth, c.videoHeight));
    const int width = Form->ClientWidth(), height = Form->ClientHeight();
    EXPECT_GE(width, 85);
    EXPECT_LE(Form->Width(), c.areaWidth);
    EXPECT_LE(Form->Height(), c.areaHeight);
    if (width != c.videoWidth || height != c.videoHeight) {
      EXPECT_GE(Form->Left(), c.areaLeft);
      EXPECT_GE(Form->Top(), c.areaTop);
      EXPECT_LE(Form->Left() + Form->Width(), c.areaLeft + c.areaWidth);
      EXPECT_LE(Form->Top() + Form->Height(), c.areaTop + c.areaHeight);
    }
    Form->FormResize(Form);
    EXPECT_EQ(Form->ClientWidth(), width);
    EXPECT_EQ(Form->ClientHeight(), height);
  }
  // 16 x 2048 on 1024 x 768: the smallest width by the largest height (768 less the frame's 59).
  Form->StopPlayback();
  headless::SetDesktop(0, 0, 1024, 768);
  headless::SetWorkArea(0, 0, 1024, 768);
  PlayAndWait(Video("v.bik", 16, 2048));
  EXPECT_EQ(Form->ClientWidth(), 85);
  EXPECT_EQ(Form->ClientHeight(), 709);
  // A drag wider is left as it is too: no height of this shape fits.
  headless::UserResizeClient(*Form, 300, 709);
  EXPECT_EQ(Form->ClientWidth(), 300);
  EXPECT_EQ(Form->ClientHeight(), 709);
}

// Two monitors side by side, a panel at the bottom of the second: the window is placed on the
// work area of the monitor that holds it, and the first window on the primary's.
TEST_F(PlaybackTest, PlacesTheWindowOnTheMonitorThatHoldsIt) {
  headless::SetMonitors({{0, true, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
                         {0, false, {1024, 0, 1280, 1024}, {1024, 0, 1280, 984}}});
  Form->Show();
  EXPECT_EQ(Form->Left(), (1024 - Form->Width()) / 2);
  EXPECT_EQ(Form->Top(), (768 - Form->Height()) / 2);

  // 656 x 419 outside.
  PlayAndWait(Video("v.bik", 640, 360));
  EXPECT_EQ(Form->ClientWidth(), 640);
  EXPECT_EQ(Form->Left(), (1024 - 656) / 2);
  EXPECT_EQ(Form->Top(), (768 - 419) / 2);

  Form->StopPlayback();
  Form->SetBounds(1500, 300, 400, 300);
  // Fitted to the second monitor's room, 1264 x 925 inside the frame.
  PlayAndWait(Video("v.bik", 1280, 960));
  EXPECT_EQ(Form->ClientWidth(), 1233);
  EXPECT_EQ(Form->ClientHeight(), 925);
  EXPECT_EQ(Form->Left(), 1024 + (1280 - 1249) / 2);
  EXPECT_EQ(Form->Top(), 0);
  EXPECT_EQ(Form->Monitor().MonitorNum, 1);

  Form->StopPlayback();
  PlayAndWait(Video("v.bik", 640, 360));
  EXPECT_EQ(Form->Left(), 1024 + (1280 - 656) / 2);
  EXPECT_EQ(Form->Top(), (984 - 419) / 2);
}

TEST_F(PlaybackTest, FullScreenIsNotFittedToTheWorkArea) {
  headless::SetWorkArea(0, 0, 1024, 728);
  Form->SetBorderStyle(bsNone);
  Form->SetMenu(nullptr);
  Form->SetBounds(0, 0, 1024, 768);
  PlayAndWait(Video("v.bik", 2048, 2048));
  EXPECT_EQ(Form->Left(), 0);
  EXPECT_EQ(Form->Top(), 0);
  EXPECT_EQ(Form->Width(), 1024);
  EXPECT_EQ(Form->Height(), 768);
}

// Whatever size the player reports, nothing overflows (the sanitizer build runs this) and the
// window stays within the work area.
TEST_F(PlaybackTest, ExtremeReportedSizesStayBounded) {
  constexpr int Max = std::numeric_limits<int>::max();
  constexpr int Min = std::numeric_limits<int>::min();
  struct Case {
    int width, height;
  };
  const Case cases[] = {{Max, Max}, {Max, 1},       {1, Max},      {Max - 1, Max - 2},
                        {Max, 3},   {Max / 2, 480}, {Min, 480},    {640, Min},
                        {-1, Max},  {Max, -1},      {Min + 1, Max}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Form->StopPlayback();
    Form->SetClientWidth(300);
    Form->SetClientHeight(200);
    PlayAndWait(Video("v.bik", c.width, c.height));
    EXPECT_EQ(Form->FVideoWidth, c.width);
    EXPECT_EQ(Form->FVideoHeight, c.height);
    EXPECT_GE(Form->Left(), 0);
    EXPECT_GE(Form->Top(), 0);
    EXPECT_LE(Form->Left() + Form->Width(), 1024);
    EXPECT_LE(Form->Top() + Form->Height(), 768);
    // A drag of the frame runs the aspect rule on such a size too.
    headless::UserResizeClient(*Form, 500, 400);
    EXPECT_LE(Form->Width(), MaxFormExtent);
    EXPECT_LE(Form->Height(), MaxFormExtent);
    EXPECT_GT(Form->ClientWidth(), 0);
    EXPECT_GT(Form->ClientHeight(), 0);
  }
}

TEST_F(PlaybackTest, RightSizeAlreadyDoesNotMove) {
  Form->SetClientWidth(640);
  Form->SetClientHeight(480);
  Form->SetLeft(5);
  Form->SetTop(7);
  PlayAndWait(Video("v.bik", 640, 480));
  EXPECT_EQ(Form->Left(), 5);
  EXPECT_EQ(Form->Top(), 7);
  EXPECT_EQ(Form->ClientWidth(), 640);
}

TEST_F(PlaybackTest, OneSideDifferentStillCentres) {
  Form->SetClientWidth(640);
  Form->SetClientHeight(300);
  Form->SetLeft(5);
  Form->SetTop(7);
  PlayAndWait(Video("v.bik", 640, 480));
  EXPECT_EQ(Form->ClientHeight(), 480);
  EXPECT_EQ(Form->Left(), (1024 - Form->Width()) / 2);
  EXPECT_EQ(Form->Top(), (768 - Form->Height()) / 2);
}

TEST_F(PlaybackTest, FullScreenIsNeitherResizedNorMoved) {
  Form->SetBorderStyle(bsNone);
  Form->SetMenu(nullptr);
  Form->SetBounds(0, 0, 1024, 768);
  const String path = Video("v.bik", 640, 480);
  PlayAndWait(path);
  EXPECT_EQ(Form->Left(), 0);
  EXPECT_EQ(Form->Top(), 0);
  EXPECT_EQ(Form->Width(), 1024);
  EXPECT_EQ(Form->Height(), 768);
  ExpectPlaying(path);
}

TEST_F(PlaybackTest, NegativeWidthPassesAndPlays) {
  Form->SetClientWidth(300);
  Form->SetClientHeight(200);
  const String path = Video("v.bik", -640, 480);
  PlayAndWait(path);
  EXPECT_EQ(Form->ClientWidth(), 300);
  EXPECT_EQ(Form->ClientHeight(), 480);
  EXPECT_EQ(Form->Top(), (768 - Form->Height()) / 2);
  ExpectPlaying(path);
}

// The aspect rule needs a file name; the fitting must happen before there is one.
TEST_F(PlaybackTest, FileNameIsSetOnlyAfterFitting) {
  std::vector<String> namesSeen;
  const TNotifyEvent original = Form->OnResize;
  Form->OnResize = [&](TObject* sender) {
    namesSeen.push_back(Form->FFileName);
    if (original) original(sender);
  };
  Form->SetClientWidth(300);
  namesSeen.clear();
  PlayAndWait(Video("v.bik", 640, 480));
  ASSERT_FALSE(namesSeen.empty());
  for (const String& name : namesSeen) EXPECT_TRUE(name.empty());
}

TEST_F(PlaybackTest, SecondFileStopsTheFirstPlayerBeforeAnyCheck) {
  const logic::StandinRecord first = PlayAndWait(Video("first.bik", 640, 480));
  // With the player gone (renamed: Windows deletes no running program), the second file stops
  // at the first check...
  fs::rename(PlayerFile(), Program.Path() / "gone");
  Form->PlayFile(Video("second.bik", 320, 240));
  ASSERT_EQ(headless::Messages().size(), 1u);
  EXPECT_EQ(Utf8(headless::Messages().front().Text),
            "Player error, please reinstall this software.");
  ExpectIdle();
  // ...and the first player had been stopped already.
  if (const auto runs = logic::ProcessRuns(first.Pid)) {
    EXPECT_FALSE(*runs);
  }
  if (const auto children = logic::ChildProcessCount()) {
    EXPECT_EQ(*children, 0);
  }
}

TEST_F(PlaybackTest, SecondFileReplacesTheFirst) {
  const logic::StandinRecord first = PlayAndWait(Video("first.bik", 640, 480));
  const String second = Video("second.bik", 320, 240);
  const logic::StandinRecord next = PlayAndWait(second);
  ExpectPlaying(second);
  EXPECT_NE(first.Pid, next.Pid);
  if (const auto runs = logic::ProcessRuns(first.Pid)) {
    EXPECT_FALSE(*runs);
  }
  if (const auto children = logic::ChildProcessCount()) {
    EXPECT_EQ(*children, 1);
  }
}

TEST_F(PlaybackTest, OpenCommandPlaysTheChosenFile) {
  const String path = Video("chosen.bik", 640, 480);
  headless::ScriptOpenDialog(path);
  Form->OpenMenuItemClick(nullptr);
  ASSERT_EQ(headless::OpenDialogs().size(), 1u);
  EXPECT_EQ(headless::OpenDialogs().front().DefaultExt, u"bik");
  EXPECT_EQ(headless::OpenDialogs().front().Filter, u"BIK File (*.bik)|*.bik");
  ASSERT_TRUE(PlayRecord());
  ExpectPlaying(path);
}

TEST_F(PlaybackTest, CancellingTheOpenDialogChangesNothing) {
  const String path = Video("v.bik", 640, 480);
  const logic::StandinRecord record = PlayAndWait(path);
  const HANDLE process = PlayerProcess;
  const int left = Form->Left(), width = Form->Width();
  headless::ScriptOpenDialog(headless::Cancel);
  Form->OpenMenuItemClick(nullptr);
  EXPECT_EQ(headless::OpenDialogs().size(), 1u);
  ExpectPlaying(path);
  EXPECT_EQ(PlayerProcess, process);
  EXPECT_EQ(Form->Left(), left);
  EXPECT_EQ(Form->Width(), width);
  if (const auto runs = logic::ProcessRuns(record.Pid)) {
    EXPECT_TRUE(*runs);
  }
}

TEST_F(PlaybackTest, CloseStopsThePlayer) {
  const logic::StandinRecord record = PlayAndWait(Video("v.bik", 640, 480));
  Form->CloseMenuItemClick(nullptr);
  ExpectIdle();
  EXPECT_EQ(Form->FVideoWidth, 0);
  EXPECT_EQ(Form->FVideoHeight, 0);
  EXPECT_EQ(Form->FOutputLines->Count(), 0);
  if (const auto runs = logic::ProcessRuns(record.Pid)) {
    EXPECT_FALSE(*runs);
  }
  if (const auto children = logic::ChildProcessCount()) {
    EXPECT_EQ(*children, 0);
  }
}

// A name that holds something no player can read a video from is told with "Cannot open this
// file." and never given to the player; a name that holds nothing stays silent.
TEST_F(PlaybackTest, NamesThatHoldNoReadableFile) {
  struct Case {
    const char* name;
    std::function<fs::path(PlaybackTest&)> arrange;
    bool told;
  };
  std::vector<Case> cases = {
      {"a folder",
       [](PlaybackTest& t) {
         fs::create_directory(t.Media.Path() / "folder.bik");
         return t.Media.Path() / "folder.bik";
       },
       true},
      {"nothing", [](PlaybackTest& t) { return t.Media.Path() / "missing.bik"; }, false},
  };
#ifndef _WIN32
  const auto linkTo = [](const char* name, const fs::path& target) {
    return [name, target](PlaybackTest& t) {
      fs::create_symlink(target, t.Media.Path() / name);
      return t.Media.Path() / name;
    };
  };
  cases.push_back({"a link to /dev/zero", linkTo("zero.bik", "/dev/zero"), true});
  cases.push_back({"a link to /dev/urandom", linkTo("random.bik", "/dev/urandom"), true});
  cases.push_back({"a link to nothing", linkTo("dangling.bik", "nowhere.bik"), false});
  cases.push_back({"a named pipe",
                   [](PlaybackTest& t) {
                     const fs::path fifo = t.Media.Path() / "fifo.bik";
                     EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                     return fifo;
                   },
                   true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    fs::remove(Program.Path() / standin::RecordIdentify);
    const fs::path file = c.arrange(*this);
    Form->PlayFile(logic::ToString(file));
    if (c.told) {
      ASSERT_EQ(headless::Messages().size(), 1u);
      const headless::Message& m = headless::Messages().front();
      EXPECT_EQ(m.Kind, MessageKind::MessageBoxW);
      EXPECT_EQ(Utf8(m.Title), "Error");
      EXPECT_EQ(Utf8(m.Text), "Cannot open this file.");
    } else {
      EXPECT_TRUE(headless::Messages().empty());
    }
    EXPECT_FALSE(IdentifyRecord()) << "the player was started on it";
    ExpectIdle();
  }
}

#ifndef _WIN32
// A video in a folder this user may not enter: told, unless the user may read it all the same
// (root), and then it plays.
TEST_F(PlaybackTest, AVideoInAFolderThatCannotBeEntered) {
  const fs::path folder = Media.Path() / "closed";
  fs::create_directory(folder);
  const String path = logic::ToString(folder / "v.bik");
  logic::WriteFixture(folder / "v.bik", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480"});
  fs::permissions(folder, fs::perms::none);
  const bool readable = logic::ReadableAnyway(folder / "v.bik");
  Form->PlayFile(path);
  fs::permissions(folder, fs::perms::owner_all);
  if (readable) {
    ExpectPlaying(path);
    EXPECT_TRUE(headless::Messages().empty());
  } else {
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(Utf8(headless::Messages().front().Text), "Cannot open this file.");
    EXPECT_FALSE(IdentifyRecord());
    ExpectIdle();
  }
}
#endif

// A file gone between the identify run and the play run: the play run is started on it as on
// any other, and nothing watches the player, so the window stays as it left it until Close, as
// for a player that ends by itself.
TEST_F(PlaybackTest, AFileGoneBeforeThePlayRunIsLeftToThePlayer) {
  const fs::path file = Media.Path() / "gone.bik";
  logic::WriteFixture(
      file, {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "remove " + FixtureText(file)});
  const String path = logic::ToString(file);
  const logic::StandinRecord record = PlayAndWait(path);
  EXPECT_FALSE(fs::exists(file));
  ASSERT_FALSE(record.Args.empty());
  EXPECT_EQ(record.Args.back(), Utf8(path));
  ExpectPlaying(path);
  EXPECT_TRUE(headless::Messages().empty());
  Form->CloseMenuItemClick(nullptr);
  ExpectIdle();
}

TEST_F(PlaybackTest, CloseWhileIdleChangesNothingVisible) {
  const auto before = headless::Window(Form->Handle());
  ASSERT_TRUE(before);
  MarkEvents();
  Form->CloseMenuItemClick(nullptr);
  const auto after = headless::Window(Form->Handle());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Caption, before->Caption);
  EXPECT_EQ(after->Color, before->Color);
  EXPECT_EQ(after->Left, before->Left);
  EXPECT_EQ(after->Width, before->Width);
  EXPECT_EQ(after->ClientHeight, before->ClientHeight);
  EXPECT_TRUE(EventsSinceMark().empty());
  EXPECT_TRUE(headless::Messages().empty());
  ExpectIdle();
}

// Nothing watches the player: one that ended by itself leaves the state as it was until Close.
TEST_F(PlaybackTest, PlayerThatEndsByItself) {
  const String path = Fixture(
      "short.bik", {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480", "play-exit 100 0"});
  const logic::StandinRecord record = PlayAndWait(path);
  if (logic::ProcessRuns(record.Pid)) {
    EXPECT_TRUE(logic::WaitUntil([&] { return !*logic::ProcessRuns(record.Pid); },
                                 std::chrono::seconds(5)));
  }
  ExpectPlaying(path);
  Form->CloseMenuItemClick(nullptr);
  ExpectIdle();
  EXPECT_TRUE(headless::Messages().empty());
}

TEST_F(PlaybackTest, DestroyingTheFormStopsThePlayer) {
  const logic::StandinRecord record = PlayAndWait(Video("v.bik", 640, 480));
  Application->DestroyForms();
  PlayForm = nullptr;
  if (const auto runs = logic::ProcessRuns(record.Pid)) {
    EXPECT_FALSE(*runs);
  }
  if (const auto children = logic::ChildProcessCount()) {
    EXPECT_EQ(*children, 0);
  }
}

// A name the user picked is outside input: quotes in it must not add an option.
TEST_F(PlaybackTest, CraftedFileNameStaysOneArgument) {
  if (PathDelim == u'\\') GTEST_SKIP() << "Windows file names cannot hold a double quote";
  const fs::path before = fs::current_path();
  fs::current_path(Media.Path());
  const String path = Video("a\" -dumpfile \"x.bik", 640, 480);
  const logic::StandinRecord record = PlayAndWait(path);
  fs::current_path(before);

  ASSERT_FALSE(record.Args.empty());
  EXPECT_EQ(record.Args.back(), Utf8(path));
  EXPECT_EQ(record.Args, PlayArguments(path));
  const auto identify = IdentifyRecord();
  ASSERT_TRUE(identify);
  ASSERT_FALSE(identify->Args.empty());
  EXPECT_TRUE(logic::IsIdentifyName(identify->Args.back(), Utf8(path))) << identify->Args.back();
  EXPECT_EQ(identify->Args.size(), 8u);
  EXPECT_FALSE(fs::exists(Media.Path() / "x.bik"));
  EXPECT_FALSE(fs::exists(Program.Path() / "x.bik"));
  ExpectPlaying(path);
}

}  // namespace
