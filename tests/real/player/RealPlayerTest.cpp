// SPDX-License-Identifier: GPL-2.0-or-later
// The real player, as the program is installed with it: its identity, and what the probe makes
// of the sample videos and of files that only look like videos.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "FormFixture.h"
#include "player/PlayerContract.h"

namespace {

namespace fs = std::filesystem;

class RealPlayerTest : public PlayFormTest {
 public:
  void SetUp() override {
    PlayFormTest::SetUp();
    if (!fs::is_directory(MediaDir())) {
      if (testsupport::InputsRequired()) FAIL() << "no sample videos in " << MediaDir();
      GTEST_SKIP() << "no sample videos in " << MediaDir();
    }
  }
  static fs::path MediaDir() { return fs::path(VIDORRA_MEDIA_DIR); }
  // A writable copy of a sample video in the media directory, under the name given.
  String CopyOf(const std::string& sample, const std::string& name) {
    const fs::path copy = Media.Path() / logic::ToPath(Utf8ToString(name));
    fs::copy_file(MediaDir() / sample, copy);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    return logic::ToString(copy);
  }
};

TEST_F(RealPlayerTest, InstalledPlayerPassesTheIdentityTest) {
  EXPECT_TRUE(Form->CheckPlayer());
  EXPECT_TRUE(headless::Messages().empty());
}

TEST_F(RealPlayerTest, ProbesTheSampleVideos) {
  struct Sample {
    const char* file;
    int width, height;
  };
  for (const Sample& s : {Sample{"tvrncove.bik", 256, 120}, Sample{"credits.bik", 800, 600}}) {
    SCOPED_TRACE(s.file);
    headless::Reset();
    Form->FVideoWidth = Form->FVideoHeight = 0;
    MarkEvents();
    EXPECT_TRUE(Form->ProbeFile(logic::ToString(MediaDir() / s.file)));
    EXPECT_EQ(Form->FVideoWidth, s.width);
    EXPECT_EQ(Form->FVideoHeight, s.height);
    EXPECT_EQ(FoldedWait(EventsSinceMark()), ProbeEvents);
    EXPECT_TRUE(headless::Messages().empty());
  }
}

// Debian's player ends with 0 on these too; it reports no video size, so the program refuses
// them after the probe.
TEST_F(RealPlayerTest, FilesThatAreNoVideos) {
  struct Row {
    const char* name;
    std::function<String(RealPlayerTest&)> make;
  };
  const std::vector<Row> rows = {
      {"damaged header",
       [](RealPlayerTest& t) {
         const String path = t.CopyOf("credits.bik", "damaged.bik");
         std::fstream file(logic::ToPath(path), std::ios::in | std::ios::out | std::ios::binary);
         file.write("XXXXXXXX", 8);
         return path;
       }},
      {"cut short",
       [](RealPlayerTest& t) {
         const String path = t.CopyOf("credits.bik", "short.bik");
         fs::resize_file(logic::ToPath(path), 100);
         return path;
       }},
      {"text renamed",
       [](RealPlayerTest& t) {
         logic::WriteBytes(t.Media.Path() / "notes.bik", "Just some notes, not a video.\n");
         return t.Media.File("notes.bik");
       }},
      {"empty",
       [](RealPlayerTest& t) {
         logic::WriteBytes(t.Media.Path() / "empty.bik", "");
         return t.Media.File("empty.bik");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    headless::Reset();
    Form->PlayFile(row.make(*this));
    ASSERT_EQ(headless::Messages().size(), 1u);
    const headless::Message& m = headless::Messages().front();
    EXPECT_EQ(Utf8(m.Text), "Cannot open this file.");
    EXPECT_EQ(m.Kind, headless::MessageKind::MessageBoxW);
    EXPECT_EQ(m.Title, u"Error");
    ExpectIdle();
  }
}

// Given the options, the real player copies the stream of the file "a" into "x.bik": a quote in
// the chosen name must not give it those options.
TEST_F(RealPlayerTest, CraftedFileNameAddsNoOption) {
  CopyOf("tvrncove.bik", "a");
  const String path = CopyOf("tvrncove.bik", "a\" -dumpstream -dumpfile \"x.bik");
  const fs::path before = fs::current_path();
  fs::current_path(Media.Path());
  const bool result = Form->ProbeFile(path);
  fs::current_path(before);
  EXPECT_TRUE(result);
  EXPECT_EQ(Form->FVideoWidth, 256);
  EXPECT_EQ(Form->FVideoHeight, 120);
  EXPECT_FALSE(fs::exists(Media.Path() / "x.bik"));
}

// A short silent WAV: the player understands it, ends with 0 and reports no video.
std::string SilentWav() {
  const auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const std::uint32_t data = 8000;  // half a second, 8 kHz, 16-bit mono
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// Debian's player repeats the path in its output, line breaks and all, and the names of the
// subtitles it finds beside the file; under a locale that is not UTF-8 it repeats them cut at
// the first byte the locale cannot show. No such name may give a file that is no video a size.
TEST_F(RealPlayerTest, KeyLinesInANameGiveNoSize) {
  const std::string keys = "ID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\n";
  struct Row {
    const char* label;
    std::string name;
    std::string bytes;
    std::string sibling;  // a file beside it, when not empty
    const char* locale;   // LC_ALL for the player, when set
  };
  const std::vector<Row> rows = {
      {"a sound file", "a\n" + keys + "b.wav", SilentWav(), "", nullptr},
      {"a text file", "a\n" + keys + "b.txt", "Just notes.\n", "", nullptr},
      {"a sibling subtitle", "x ID_VIDEO_WIDTH=4000 ID_VIDEO_HEIGHT=3000 y.bik", SilentWav(),
       "x\n" + keys + "y.srt", nullptr},
      {"a locale that is not UTF-8", "a\n" + keys + "\xE9.wav", SilentWav(), "", "C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    headless::Reset();
    logic::TempDir folder("hostile");
    const fs::path file = folder.Path() / row.name;
    logic::WriteBytes(file, row.bytes);
    if (!row.sibling.empty())
      logic::WriteBytes(folder.Path() / row.sibling, "1\n00:00:00,000 --> 00:00:01,000\nHi\n");
    const char* saved = std::getenv("LC_ALL");
    const std::string savedValue = saved != nullptr ? saved : "";
    if (row.locale != nullptr) setenv("LC_ALL", row.locale, 1);
    Form->PlayFile(logic::ToString(file));
    if (row.locale != nullptr) {
      if (saved != nullptr)
        setenv("LC_ALL", savedValue.c_str(), 1);
      else
        unsetenv("LC_ALL");
    }
    EXPECT_EQ(headless::Messages().size(), 1u);
    if (!headless::Messages().empty()) {
      EXPECT_EQ(Utf8(headless::Messages().front().Text), "Cannot open this file.");
      EXPECT_EQ(headless::Messages().front().Kind, headless::MessageKind::MessageBoxW);
    }
    EXPECT_EQ(PlayerProcess, nullptr);
    EXPECT_EQ(Form->FVideoWidth, 0);
    ExpectIdle();
    // The next row starts with no player, whatever this one did.
    Form->StopPlayback();
  }
}

// A real video under such a name, or under a name in Latin-1 bytes, probes at its real size.
TEST_F(RealPlayerTest, AVideoUnderAHostileNameProbesAtItsRealSize) {
  for (const char* name : {"v\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\n.bik",
                           "v\rID_VIDEO_WIDTH=4000\r\nID_VIDEO_HEIGHT=3000\r.bik",
                           "ID_VIDEO_WIDTH=4000", "caf\xE9 \xE0 la cr\xE8me.bik",
                           "caf\xE9\nID_VIDEO_WIDTH=4000\n.bik"}) {
    SCOPED_TRACE(name);
    headless::Reset();
    const fs::path file = Media.Path() / fs::path(std::string(name));
    fs::copy_file(MediaDir() / "tvrncove.bik", file);
    Form->FVideoWidth = Form->FVideoHeight = 0;
    EXPECT_TRUE(Form->ProbeFile(logic::ToString(file)));
    EXPECT_EQ(Form->FVideoWidth, 256);
    EXPECT_EQ(Form->FVideoHeight, 120);
    EXPECT_TRUE(headless::Messages().empty());
    fs::remove(file);
  }
}

}  // namespace
