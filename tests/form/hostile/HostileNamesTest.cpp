// SPDX-License-Identifier: GPL-2.0-or-later
// File names chosen in the Open dialog are outside input. Whatever a name holds, it reaches the
// player as exactly one argument equal to the path, in the identify run and in the play run, and
// nothing else happens: no other argument, no file written anywhere. Real files, the real
// process layer, the stand-in recording what it was given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HardeningSupport.h"
#include "StandinProtocol.h"
#include "headless/HeadlessHooks.h"

namespace {

using namespace hardening;

struct NameCase {
  std::string Label;
  std::string Name;  // below the media directory; '/' separates directories
};

// A relative path of directories, each name at most 200 bytes, that makes base / it exactly
// length bytes long; it ends in a file name "video.bik".
std::string DeepName(const fs::path& base, std::size_t length) {
  const std::string file = "video.bik";
  const std::size_t baseLength = base.string().size() + 1;
  std::string name;
  std::size_t left = length - baseLength - file.size();
  for (char letter = 'a'; left > 0; letter = letter == 'z' ? 'a' : letter + 1) {
    // Each directory with its separator takes part + 1 bytes; never leave 1 byte over, which
    // would make an empty name.
    std::size_t part = std::min<std::size_t>(left - 1, 200);
    if (left - (part + 1) == 1) --part;
    name += std::string(part, letter) + "/";
    left -= part + 1;
  }
  return name + file;
}

// Creates the directories of name below base one at a time, relative to an open descriptor, so
// that paths longer than the system takes in one piece can still be made.
void MakeFileBelow(const fs::path& base, const std::string& name) {
  int dir = open(base.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  std::size_t at = 0;
  for (std::size_t slash; (slash = name.find('/', at)) != std::string::npos; at = slash + 1) {
    const std::string part = name.substr(at, slash - at);
    ASSERT_TRUE(mkdirat(dir, part.c_str(), 0755) == 0 || errno == EEXIST) << part;
    const int next = openat(dir, part.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    close(dir);
    dir = next;
    ASSERT_GE(dir, 0);
  }
  const std::string fixture =
      std::string(standin::FixtureMagic) + "\nline ID_VIDEO_WIDTH=640\nline ID_VIDEO_HEIGHT=480\n";
  const int file = openat(dir, name.substr(at).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  close(dir);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, fixture.data(), fixture.size()), static_cast<ssize_t>(fixture.size()));
  close(file);
}

class HostileNames : public formtest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    FProgram.MakeAppDir();
    // The identify run works in the program's current directory: an option that slipped in
    // through a name and wrote a file would write it here.
    FSavedCwd = fs::current_path();
    fs::current_path(FCwd.Path());
  }
  void TearDown() override {
    fs::current_path(FSavedCwd);
    FormTest::TearDown();
  }

  // Plays the file and checks both runs' arguments, the messages and every directory involved.
  void ExpectPlaysAsOneArgument(const std::string& label, const fs::path& file) {
    SCOPED_TRACE(label);
    const std::string path = file.string();
    const std::vector<std::string> media = Tree(FMedia.Path());
    FProgram.ClearRecords();
    headless::Reset();

    // Whatever fails below, the next case starts with no player running.
    struct StopAtEnd {
      TPlayForm& Playing;
      ~StopAtEnd() { Playing.StopPlayback(); }
    } stop{*Form};
    Form->PlayFile(ToString(file));

    EXPECT_TRUE(headless::Messages().empty())
        << headless::Messages().size()
        << " messages, the first: " << StringToUtf8(headless::Messages().front().Text);
    const auto identify = ReadRecord(FProgram.IdentifyRecord());
    ASSERT_TRUE(identify) << "no identify run";
    // The identify run is given a private alias of the file; the play run the path itself.
    ASSERT_FALSE(identify->Args.empty());
    EXPECT_TRUE(testsupport::IsIdentifyName(identify->Args.back(), path)) << identify->Args.back();
    EXPECT_EQ(identify->Args, IdentifyArgs(identify->Args.back()));
    const auto play = WaitForRecord(FProgram.PlayRecord());
    ASSERT_TRUE(play) << "no play run";
    EXPECT_EQ(play->Args, PlayArgs(reinterpret_cast<std::uintptr_t>(Form->Handle()), path));
    EXPECT_EQ(play->Cwd, FProgram.Path().string());
    EXPECT_EQ(Form->FFileName, ToString(file));
    EXPECT_EQ(Form->Caption(), u"Vidorra - " + ToString(file));
    EXPECT_EQ(Form->FVideoWidth, 640);
    EXPECT_EQ(Form->FVideoHeight, 480);

    Form->CloseMenuItemClick(Form);
    EXPECT_TRUE(ProcessGone(static_cast<pid_t>(play->Pid))) << "the player still runs";
    EXPECT_EQ(Children(), std::vector<pid_t>{});
    // Nothing written: not beside the media, not in the program's directory (but the records),
    // not in the current directory.
    EXPECT_EQ(Tree(FMedia.Path()), media);
    EXPECT_EQ(Tree(FProgram.Path()),
              (std::vector<std::string>{"mplayer", "standin-identify.txt", "standin-play.txt"}));
    EXPECT_EQ(Tree(FCwd.Path()), std::vector<std::string>{});
  }

  ProgramDir FProgram;
  TempDir FMedia{"media"};
  TempDir FCwd{"cwd"};
  fs::path FSavedCwd;
};

TEST_F(HostileNames, EachNameReachesThePlayerAsOneArgument) {
  const std::vector<NameCase> cases = {
      {"spaces", "a name  with   spaces.bik"},
      {"leading and trailing spaces", " spaced .bik"},
      {"only spaces", "   "},
      {"a double quote", "say \"hello\".bik"},
      {"a double quote at the end", "quoted.bik\""},
      {"a lone double quote", "\""},
      {"one backslash before a quote", "back\\\"slash.bik"},
      {"two backslashes before a quote", "back\\\\\"slash.bik"},
      {"three backslashes before a quote", "back\\\\\\\"slash.bik"},
      {"backslashes not before a quote", "a\\b\\\\c.bik"},
      {"a trailing backslash", "trailing\\"},
      {"two trailing backslashes", "trailing\\\\"},
      {"a leading dash", "-x.bik"},
      {"a directory with a leading dash", "-vo/-x.bik"},
      {"an option in the name", "-dumpfile"},
      {"an option after a closing quote", "x\" -dumpfile injected.txt \".bik"},
      {"an option after a trailing backslash", "x\\\" -dumpfile injected.txt \\\".bik"},
      {"a newline", "new\nline.bik"},
      {"a newline and an option", "x\n-dumpfile injected.txt\n.bik"},
      {"a tab", "tab\there.bik"},
      {"a carriage return", "cr\rhere.bik"},
      {"shell characters", "$(touch injected.txt); `touch injected.txt` | & > injected.txt"},
      {"percent signs", "%PATH% %%.bik"},
      {"Cyrillic", "Видео файл.bik"},
      {"CJK", "動画ファイル.bik"},
      {"emoji", "🎬 clip 🍿.bik"},
      {"mixed", "\"Видео\" \\ 🎬\t-dumpfile\\"},
      // Old archives' names: Latin-1 bytes, which are no UTF-8.
      {"Latin-1", "caf\xE9 \xC0 la cr\xE8me.bik"},
      {"a Latin-1 directory", "vid\xE9os/intro.bik"},
  };
  for (const NameCase& c : cases) {
    const fs::path file = FMedia.Path() / fs::path(std::u8string(c.Name.begin(), c.Name.end()));
    fs::create_directories(file.parent_path());
    WritePlayableFixture(file);
    ExpectPlaysAsOneArgument(c.Label, file);
  }
}

// Names that hold the probe's key lines. The stand-in repeats the path after the real lines, as
// the player does ("ID_FILENAME=..."), so a name's lines would be the last word.
TEST_F(HostileNames, KeyTextInANameNeverSetsTheSize) {
  const std::vector<NameCase> cases = {
      {"line feeds", "a\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\nb.bik"},
      {"carriage returns", "a\rID_VIDEO_WIDTH=4000\rID_VIDEO_HEIGHT=3000\rb.bik"},
      {"CR LF", "a\r\nID_VIDEO_WIDTH=4000\r\nID_VIDEO_HEIGHT=3000\r\nb.bik"},
      {"key text at the start of the name", "ID_VIDEO_WIDTH=4000"},
      {"key text at the start of a line", "\nID_VIDEO_WIDTH=4000"},
      {"in a directory", "d\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\n/v.bik"},
      {"Latin-1 and a line feed", "caf\xE9\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\n.bik"},
  };
  for (const NameCase& c : cases) {
    const fs::path file = FMedia.Path() / fs::path(std::u8string(c.Name.begin(), c.Name.end()));
    fs::create_directories(file.parent_path());
    WriteFixture(file, {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480",
                        "line Load subtitles in " + standin::Escape(file.parent_path().string() + "/"),
                        "line ID_FILENAME=" + standin::Escape(file.string())});
    ExpectPlaysAsOneArgument(c.Label, file);
  }
}

TEST_F(HostileNames, APathOf4000CharactersReachesThePlayerWhole) {
  const std::string name = DeepName(FMedia.Path(), 4000);
  MakeFileBelow(FMedia.Path(), name);
  const fs::path file = FMedia.Path() / name;
  ASSERT_EQ(file.string().size(), 4000u);
  ExpectPlaysAsOneArgument("4000 characters", file);
}

// Longer than the system takes as one path: the file is there, but cannot be opened by that
// path. It is refused as a file that is not there, or as one that cannot be opened, and no player
// runs.
TEST_F(HostileNames, APathBeyondTheSystemLimitIsRefused) {
  const std::size_t length = static_cast<std::size_t>(PATH_MAX) + 100;
  const std::string name = DeepName(FMedia.Path(), length);
  MakeFileBelow(FMedia.Path(), name);
  const fs::path file = FMedia.Path() / name;
  FProgram.ClearRecords();

  Form->PlayFile(ToString(file));

  // The probe's "Failed to open this file.", or the check's before it for a name that holds
  // something that cannot be read.
  for (const headless::Message& message : headless::Messages()) {
    EXPECT_TRUE(message.Text == u"Failed to open this file." ||
                message.Text == u"Cannot open this file.")
        << StringToUtf8(message.Text);
  }
  EXPECT_LE(headless::Messages().size(), 1u);
  EXPECT_FALSE(fs::exists(FProgram.IdentifyRecord()));
  EXPECT_FALSE(fs::exists(FProgram.PlayRecord()));
  EXPECT_EQ(Form->FFileName, u"");
  EXPECT_EQ(Form->Caption(), u"Vidorra");
  EXPECT_EQ(Children(), std::vector<pid_t>{});
  EXPECT_EQ(Tree(FCwd.Path()), std::vector<std::string>{});
}

}  // namespace
