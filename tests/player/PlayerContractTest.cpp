// SPDX-License-Identifier: GPL-2.0-or-later
// The player's command lines and the colour key, as exact strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ColorKey.h"
#include "CommandLine.h"
#include "PlayerContract.h"

namespace {

// Command lines are built by IdentifyCommandLine and PlayCommandLine and either compared whole
// with a literal or taken apart again by SplitCommandLine to check single arguments. The video
// output and priority options differ by platform: one test ties the linked constants to the tables
// here, and the play tests for Windows and Linux pass their pieces explicitly, so both run on
// either system. Utf8 narrows each code unit to one char, which is exact for ASCII only; paths
// with other letters are therefore compared as String.
std::string Utf8(const String& s) { return std::string(s.begin(), s.end()); }

// The pieces each platform's player is given.
struct ContractPieces {
  const char* name;
  String exeName;
  // Both options carry their own leading space because they are joined into the line as they are;
  // an empty string leaves the option out without a doubled space.
  String videoOutput;
  String priority;
};
const ContractPieces WindowsPieces{"Windows", u"mplayer.exe", u" -vo direct3d",
                                   u" -priority abovenormal"};
const ContractPieces LinuxPieces{"Linux", u"mplayer", u" -vo gl", u""};

TEST(PlayerContract, LinkedPiecesAreThoseOfThisPlatform) {
  // The path delimiter decides which table the linked constants must match.
  const ContractPieces& expected = PathDelim == u'\\' ? WindowsPieces : LinuxPieces;
  SCOPED_TRACE(expected.name);
  EXPECT_EQ(String(PlayerExeName), expected.exeName);
  EXPECT_EQ(String(PlayerVideoOutputOption), expected.videoOutput);
  EXPECT_EQ(String(PlayerPriorityOption), expected.priority);
}

TEST(PlayerContract, IdentifyCommandLine) {
  struct Case {
    String player, media, expected;
  };
  // In the last case each quote inside the path gains a backslash, so the text that looks like
  // -dumpfile stays within the media argument.
  const std::vector<Case> cases = {
      {u"C:\\Program Files\\Vidorra\\mplayer.exe", u"C:\\Games\\Movies\\intro.bik",
       u"\"C:\\Program Files\\Vidorra\\mplayer.exe\" -ao null -vo null -frames 0 -identify "
       u"\"C:\\Games\\Movies\\intro.bik\""},
      {u"/opt/vidorra/mplayer", u"/home/me/My Games/intro.bik",
       u"\"/opt/vidorra/mplayer\" -ao null -vo null -frames 0 -identify "
       u"\"/home/me/My Games/intro.bik\""},
      // Outside input: quoted so that it stays one argument (see the split table below).
      {u"/opt/vidorra/mplayer", u"/m/a\" -dumpfile \"x.bik",
       u"\"/opt/vidorra/mplayer\" -ao null -vo null -frames 0 -identify "
       u"\"/m/a\\\" -dumpfile \\\"x.bik\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(IdentifyCommandLine(c.player, c.media)), Utf8(c.expected));
  }
}

TEST(PlayerContract, PlayCommandLineOnWindows) {
  // The handle 2147488308 lies above 2147483647, so a signed 32-bit conversion would print it as
  // -2147478988.
  EXPECT_EQ(
      Utf8(PlayCommandLine(u"C:\\Vidorra\\mplayer.exe", 2147488308u, u"000000",
                           u"C:\\Games\\intro.bik", WindowsPieces.videoOutput.c_str(),
                           WindowsPieces.priority.c_str())),
      "\"C:\\Vidorra\\mplayer.exe\" -wid 2147488308 -vo direct3d -colorkey 0x000000 -framedrop "
      "-autosync 100 -vf screenshot -slave -quiet -identify -priority abovenormal "
      "\"C:\\Games\\intro.bik\"");
}

// The empty priority piece must leave exactly one space between -identify and the quoted media
// path.
TEST(PlayerContract, PlayCommandLineOnLinux) {
  EXPECT_EQ(
      Utf8(PlayCommandLine(u"/opt/vidorra/mplayer", 18874375u, u"1A2B3C", u"/home/me/intro.bik",
                           LinuxPieces.videoOutput.c_str(), LinuxPieces.priority.c_str())),
      "\"/opt/vidorra/mplayer\" -wid 18874375 -vo gl -colorkey 0x1A2B3C -framedrop "
      "-autosync 100 -vf screenshot -slave -quiet -identify \"/home/me/intro.bik\"");
}

TEST(PlayerContract, PlayCommandLineUsesTheLinkedPieces) {
  // Leaving out the last two arguments selects the linked pieces. The expected text is put
  // together from the same constants, so the test holds on either platform.
  const String line = PlayCommandLine(u"/p/mplayer", 7, u"000000", u"/m/v.bik");
  EXPECT_EQ(Utf8(line), Utf8(u"\"/p/mplayer\" -wid 7" + String(PlayerVideoOutputOption) +
                             u" -colorkey 0x000000 -framedrop -autosync 100 -vf screenshot -slave "
                             u"-quiet -identify" +
                             String(PlayerPriorityOption) + u" \"/m/v.bik\""));
}

TEST(PlayerContract, WindowHandleIsWrittenUnsigned) {
  // A handle with its top bit set must not come out negative.
  const std::uintptr_t handles[] = {0, 1, static_cast<std::uintptr_t>(-1),
                                    static_cast<std::uintptr_t>(-2)};
  for (const std::uintptr_t handle : handles) {
    const std::vector<String> args =
        SplitCommandLine(PlayCommandLine(u"/p/mplayer", handle, u"000000", u"/m/v.bik"));
    // Stops the test here if the line split into too few arguments, since the next checks index up
    // to args[2].
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[1], u"-wid");
    EXPECT_EQ(Utf8(args[2]), std::to_string(static_cast<unsigned long long>(handle)));
  }
}

// Whatever the chosen path holds, the player gets it back as exactly its last argument, and the
// options before it stay as they are.
TEST(PlayerContract, MediaPathIsExactlyOneArgument) {
  // The hard cases are text that closes the quotes early, a backslash right before the closing
  // quote, a name that looks like an option, and empty or blank paths, which must still arrive as
  // an argument.
  const std::vector<String> paths = {
      u"/m/plain.bik",
      u"/m/a\" -dumpfile \"x.bik",
      u"/m/with space/intro.bik",
      u"/m/back\\slash\\\"quote.bik",
      u"/m/ends-in-backslash\\",
      u"/m/ends-in-quote\"",
      u"-dumpfile",
      u"/m/tab\tand\nnewline.bik",
      u"/m/caf\u00e9 \u6f22.bik",
      u"",
      u"   ",
  };
  for (const String& path : paths) {
    SCOPED_TRACE(Utf8(path));
    const std::vector<String> identify = SplitCommandLine(IdentifyCommandLine(u"/p/mplayer", path));
    // Nine is the program, the pairs -ao null, -vo null and -frames 0, then -identify and the
    // path. A path that split or vanished would change the count.
    ASSERT_EQ(identify.size(), 9u);
    EXPECT_EQ(identify.front(), u"/p/mplayer");
    EXPECT_EQ(identify.back(), path);
    const std::vector<String> play =
        SplitCommandLine(PlayCommandLine(u"/p/mplayer", 42, u"000000", path));
    // The play line has 16 arguments without a priority option; -priority and its value add two
    // more.
    ASSERT_EQ(play.size(), String(PlayerPriorityOption).empty() ? 16u : 18u);
    EXPECT_EQ(play.back(), path);
  }
}

// A quote always ends a quoted program name, and a backslash cannot escape it there, so such a
// path cannot be written on a command line. Both builders answer with an empty string.
TEST(PlayerContract, PlayerPathWithAQuoteGivesNoCommandLine) {
  EXPECT_EQ(IdentifyCommandLine(u"/odd\"dir/mplayer", u"/m/v.bik"), u"");
  EXPECT_EQ(PlayCommandLine(u"/odd\"dir/mplayer", 1, u"000000", u"/m/v.bik"), u"");
}

// The media path is 5007 characters long; getting it back whole from the split shows that nothing
// was cut at either end.
TEST(PlayerContract, LongCommandLinesAreKeptWhole) {
  const String media = u"/m/" + String(5000, u'v') + u".bik";
  const String line = IdentifyCommandLine(u"/p/mplayer", media);
  EXPECT_GT(line.size(), 5000u);
  EXPECT_EQ(SplitCommandLine(line).back(), media);
}

TEST(ColorToKey, RedGreenBlueAsUppercaseHex) {
  struct Case {
    TColor color;
    const char* key;
  };
  // The colour holds blue, green and red from high to low byte, and the key reverses them:
  // 0x123456 has red 56, green 34 and blue 12, giving 563412.
  const Case cases[] = {
      {clBlack, "000000"},   {0x0000FF, "FF0000"},  // red sits in the low byte
      {0x00FF00, "00FF00"},  {0xFF0000, "0000FF"},   {0x123456, "563412"}, {0xABCDEF, "EFCDAB"},
      {clBtnFace, "F0F0F0"}, {0x7F0A0B0C, "0C0B0A"},  // bits above 23 are not part of the key
      {-1, "FFFFFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(ColorToKey(c.color)), c.key) << std::hex << c.color;
  }
}

}  // namespace
