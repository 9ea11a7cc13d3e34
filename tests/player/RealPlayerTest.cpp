// SPDX-License-Identifier: GPL-2.0-or-later
// The real player, as the program is installed with it: its identity, and what the probe makes
// of the sample videos and of files that only look like videos.
#include <cstdint>
#include <fstream>
#include <functional>

#include "PlayFormFixture.h"
#include "player/PlayerContract.h"

namespace {

namespace fs = std::filesystem;

class RealPlayerTest : public PlayFormTest {
 public:
  void SetUp() override {
    PlayFormTest::SetUp();
    if (!fs::is_directory(MediaDir())) GTEST_SKIP() << "no sample videos in " << MediaDir();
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
    EXPECT_EQ(EventsSinceMark(), ProbeEvents);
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

// Debian's player repeats the path in its output, line breaks and all: a name made of key lines
// must not give a file a size.
TEST_F(RealPlayerTest, KeyLinesInANameGiveNoSize) {
  const std::string name = "a\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\nb";
  struct Row {
    const char* extension;
    std::string bytes;
  };
  for (const Row& row : {Row{".wav", SilentWav()}, Row{".txt", "Just notes.\n"}}) {
    SCOPED_TRACE(row.extension);
    headless::Reset();
    const fs::path file = Media.Path() / (name + row.extension);
    logic::WriteBytes(file, row.bytes);
    Form->PlayFile(logic::ToString(file));
    ASSERT_EQ(headless::Messages().size(), 1u);
    EXPECT_EQ(Utf8(headless::Messages().front().Text), "Cannot open this file.");
    EXPECT_EQ(headless::Messages().front().Kind, headless::MessageKind::MessageBoxW);
    EXPECT_EQ(PlayerProcess, nullptr);
    ExpectIdle();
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
