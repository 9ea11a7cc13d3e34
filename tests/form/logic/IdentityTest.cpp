// SPDX-License-Identifier: GPL-2.0-or-later
// The player identity test on files the test writes, and CheckPlayer around it.
#include "FormFixture.h"
#include "player/PlayerContract.h"
#include "player/PlayerIdentity.h"

namespace {

namespace fs = std::filesystem;

// Builds player files byte by byte and checks which ones the form accepts. PlayerBytes supplies
// correct content of a chosen length; the tests use it whole, cut it short or flip a byte, write
// it to disk, then call VerifyPlayerFile on that path. The last test instead puts the file in the
// program directory under the player's name and calls CheckPlayer, which also has to report a
// refusal in a message box.
class IdentityTest : public PlayFormTest {
 public:
  // size bytes of filler with the identity's bytes in the block at 4096 where they fit.
  static std::string PlayerBytes(std::size_t size) {
    std::string bytes(size, '\x5A');
    for (const TPlayerIdentityEntry& e : PlayerIdentity) {
      const auto at = static_cast<std::size_t>(PlayerIdentityOffset + e.Position);
      // Entries past the end are skipped, so a short size is valid input: with 4096 the file stops
      // where the block starts and holds filler only.
      if (at < size) bytes[at] = static_cast<char>(e.Value);
    }
    return bytes;
  }
};

TEST_F(IdentityTest, TheIdentityIsFourSpreadPositionsOfTheBlock) {
  for (const TPlayerIdentityEntry& e : PlayerIdentity) {
    // Other tests index an 8192-byte buffer with Position, both bare and added to the offset, so
    // these bounds also keep those writes inside it.
    EXPECT_GE(e.Position, 0);
    EXPECT_LT(e.Position, PlayerIdentitySize);
  }
  // The stand-in placed as the player is the build this test program accepts.
  EXPECT_TRUE(Form->VerifyPlayerFile(PlayerExePath(AppDir)));
}

TEST_F(IdentityTest, VerifyPlayerFile) {
  struct Row {
    std::string name;
    std::function<void(const fs::path&)> write;  // nothing written: no file
    bool accepted;
  };
  std::vector<Row> rows = {
      {"right bytes, 8192 long", [](const fs::path& f) { logic::WriteBytes(f, PlayerBytes(8192)); },
       true},
      {"right bytes, longer", [](const fs::path& f) { logic::WriteBytes(f, PlayerBytes(50000)); },
       true},
      {"one byte short of 8192", [](const fs::path& f) { logic::WriteBytes(f, PlayerBytes(8191)); },
       false},
      {"right bytes in the first block instead",
       [](const fs::path& f) {
         std::string bytes(8192, '\x5A');
         for (const TPlayerIdentityEntry& e : PlayerIdentity) {
           bytes[static_cast<std::size_t>(e.Position)] = static_cast<char>(e.Value);
         }
         // The real block gets values that are surely wrong. Filler alone could match by chance:
         // an entry of 0x5A would equal it, while 0x5A ^ 0x01 gives 0x5B.
         for (const TPlayerIdentityEntry& e : PlayerIdentity) {
           bytes[static_cast<std::size_t>(PlayerIdentityOffset + e.Position)] =
               static_cast<char>(e.Value ^ 0x01);
         }
         logic::WriteBytes(f, bytes);
       },
       false},
      {"empty", [](const fs::path& f) { logic::WriteBytes(f, ""); }, false},
      {"missing", nullptr, false},
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }, false},
  };
  // One row for each entry with just that byte wrong, so a check that skipped an entry would
  // accept its row. The index is captured by value because the writer runs after this loop has
  // ended.
  for (std::size_t i = 0; i < PlayerIdentity.size(); ++i) {
    rows.push_back({"wrong byte in entry " + std::to_string(i),
                    [i](const fs::path& f) {
                      std::string bytes = PlayerBytes(8192);
                      const auto at = static_cast<std::size_t>(PlayerIdentityOffset +
                                                               PlayerIdentity[i].Position);
                      bytes[at] = static_cast<char>(bytes[at] ^ 0x80);
                      logic::WriteBytes(f, bytes);
                    },
                    false});
  }
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new name for each row keeps an earlier row's file or directory out of the way, and leaves
    // the path absent for the row without a writer.
    const fs::path file = Media.Path() / ("player-" + std::to_string(n++));
    if (row.write) row.write(file);
    EXPECT_EQ(Form->VerifyPlayerFile(logic::ToString(file)), row.accepted);
  }
  EXPECT_TRUE(headless::Messages().empty()) << "the identity test shows nothing";
}

TEST_F(IdentityTest, UnreadableFile) {
  const fs::path file = Media.Path() / "locked";
  logic::WriteBytes(file, PlayerBytes(8192));
  // The content is right, so only the denied read can make the result false.
  fs::permissions(file, fs::perms::none);
  if (logic::ReadableAnyway(file)) GTEST_SKIP() << "permissions do not stop this user";
  EXPECT_FALSE(Form->VerifyPlayerFile(logic::ToString(file)));
  EXPECT_TRUE(headless::Messages().empty());
}

TEST_F(IdentityTest, CheckPlayer) {
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> place;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"the expected build", [](const fs::path& dir) { logic::PlaceTestPlayer(dir); }, true},
      {"missing", [](const fs::path&) {}, false},
      {"another build",
       [](const fs::path& dir) {
         std::string bytes = PlayerBytes(8192);
         bytes[static_cast<std::size_t>(PlayerIdentityOffset + PlayerIdentity[2].Position)] ^= 0x10;
         logic::WriteBytes(dir / logic::ToPath(PlayerExeName), bytes);
       },
       false},
      {"too short",
       [](const fs::path& dir) {
         logic::WriteBytes(dir / logic::ToPath(PlayerExeName), PlayerBytes(4096));
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    headless::Reset();
    // Emptied for each row, or a player placed earlier would still be found by the "missing" row.
    fs::remove_all(Program.Path());
    fs::create_directory(Program.Path());
    row.place(Program.Path());
    EXPECT_EQ(Form->CheckPlayer(), row.accepted);
    if (row.accepted) {
      EXPECT_TRUE(headless::Messages().empty());
    } else {
      // Must stop the test on failure, since front() on an empty list is undefined.
      ASSERT_EQ(headless::Messages().size(), 1u);
      const headless::Message& m = headless::Messages().front();
      EXPECT_EQ(m.Kind, headless::MessageKind::MessageDlg);
      EXPECT_EQ(m.Title, u"Error");
      EXPECT_EQ(m.Icon, headless::MessageIcon::Error);
      EXPECT_EQ(Utf8(m.Text), "Player error, please reinstall this software.");
    }
  }
}

}  // namespace
