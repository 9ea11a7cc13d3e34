// SPDX-License-Identifier: GPL-2.0-or-later
// From the player's raw identify output to the video size: the text, the integer rule, the keys.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Classes.h"
#include "MediaProbe.h"

namespace {

std::string Utf8(const String& s) { return std::string(s.begin(), s.end()); }

TEST(IdentifyIntValue, IntegerRule) {
  struct Case {
    String text;
    int value;
  };
  const std::vector<Case> cases = {
      {u"640", 640},
      {u" 640", 640},
      {u"   640", 640},
      {u"+640", 640},
      {u"-5", -5},
      {u"0640", 640},
      {u"000000000000000000000640", 640},
      {u"$1E0", 480},
      {u"$1e0", 480},
      {u"0x1E0", 480},
      {u"-0x1E0", -480},
      {u" +$10", 16},
      {u"2147483647", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"$7FFFFFFF", INT_MAX},
      {u"-$80000000", INT_MIN},
      // Everything below gives 0.
      {u"", 0},
      {u" ", 0},
      {u"640 ", 0},
      {u"12a", 0},
      {u"1 2", 0},
      {u"\t640", 0},
      {u"+", 0},
      {u"-", 0},
      {u"+-5", 0},
      {u"- 5", 0},
      {u"$", 0},
      {u"0x", 0},
      {u"$-5", 0},
      {u"0X1E0", 0},
      {u"$1G", 0},
      {u"6.4", 0},
      {u"2147483648", 0},
      {u"-2147483649", 0},
      {u"99999999999999999999", 0},
      {u"$80000000", 0},
      {u"0xFFFFFFFF", 0},
      {u"-$80000001", 0},
      {u"$100000000", 0},
      {u"\uFF16\uFF14\uFF10", 0},  // full-width digits are not digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdentifyIntValue(c.text), c.value) << '"' << Utf8(c.text) << '"';
  }
}

TEST(ParseIdentifyLines, KeysOpenTheLineAndTheLaterOneWins) {
  struct Case {
    const char* name;
    std::vector<String> lines;
    int width, height;  // starting from -7 x -7: a key that never occurs leaves its size
  };
  const std::vector<Case> cases = {
      {"both keys",
       {u"ID_VIDEO_FORMAT=BIKi", u"ID_VIDEO_WIDTH=640", u"ID_VIDEO_HEIGHT=480"},
       640,
       480},
      {"no key lines", {u"MPlayer 1.5", u"ID_LENGTH=12.00"}, -7, -7},
      {"width only", {u"ID_VIDEO_WIDTH=256"}, 256, -7},
      {"lower-case key", {u"id_video_width=640", u"ID_Video_Height=480"}, -7, -7},
      {"blank before equals", {u"ID_VIDEO_WIDTH =640", u"ID_VIDEO_HEIGHT =480"}, -7, -7},
      {"key not at the start", {u" ID_VIDEO_WIDTH=640", u"XID_VIDEO_HEIGHT=480"}, -7, -7},
      {"key without equals", {u"ID_VIDEO_WIDTH", u"ID_VIDEO_HEIGHT"}, -7, -7},
      {"longer key", {u"ID_VIDEO_WIDTHS=640", u"ID_VIDEO_HEIGHTS=480"}, -7, -7},
      {"later line wins",
       {u"ID_VIDEO_WIDTH=640", u"ID_VIDEO_WIDTH=800", u"ID_VIDEO_HEIGHT=600"},
       800,
       600},
      {"later invalid value wins", {u"ID_VIDEO_WIDTH=640", u"ID_VIDEO_WIDTH=abc"}, 0, -7},
      {"empty value", {u"ID_VIDEO_WIDTH=", u"ID_VIDEO_HEIGHT="}, 0, 0},
      {"trailing blank", {u"ID_VIDEO_WIDTH=640 ", u"ID_VIDEO_HEIGHT=480"}, 0, 480},
      {"hexadecimal", {u"ID_VIDEO_WIDTH=0x280", u"ID_VIDEO_HEIGHT=$1E0"}, 640, 480},
      {"negative", {u"ID_VIDEO_WIDTH=-640", u"ID_VIDEO_HEIGHT=480"}, -640, 480},
      {"empty lines between", {u"", u"ID_VIDEO_WIDTH=1", u"", u"ID_VIDEO_HEIGHT=2", u""}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringList list;
    for (const String& line : c.lines) list.Add(line);
    int width = -7, height = -7;
    ParseIdentifyLines(list, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST(IdentifyOutputText, WholeOutputTrimmedAndCutAtZero) {
  struct Case {
    std::string raw;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"ID_VIDEO_WIDTH=640", "ID_VIDEO_WIDTH=640"},
      {"  \r\nID_VIDEO_WIDTH=640\r\n\t ", "ID_VIDEO_WIDTH=640"},
      {"a\r\n\r\nb\n", "a\r\n\r\nb"},  // inner breaks and blank lines stay
      {"a  b", "a  b"},
      {"\x01\x1F"
       "a\x7F\x02",
       "a\x7F"},  // codes up to 32 go, 127 stays
      {std::string("abc\0def", 7), "abc"},
      {std::string("\0abc", 4), ""},
      {std::string("  x \0 y", 7), "x"},
      {" \r\n\t\r\n ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(IdentifyOutputText(c.raw)), c.text) << '"' << c.raw << '"';
  }
}

// The whole pipeline the probe runs once the player has ended: text, lines, keys. Where one read
// ended no longer matters; only the end of the whole output is trimmed.
TEST(IdentifyOutputText, JoinedOutputToSizes) {
  struct Case {
    const char* name;
    std::string raw;
    int lines, width, height;
  };
  const std::vector<Case> cases = {
      {"normal", "ID_VIDEO_WIDTH=640\nID_VIDEO_HEIGHT=480\n", 2, 640, 480},
      {"CR LF", "ID_VIDEO_WIDTH=640\r\nID_VIDEO_HEIGHT=480\r\n", 2, 640, 480},
      {"lone CR", "ID_VIDEO_WIDTH=640\rID_VIDEO_HEIGHT=480", 2, 640, 480},
      {"blank then more text", "ID_VIDEO_WIDTH=640 \nID_VIDEO_HEIGHT=480", 2, 0, 480},
      {"blank at the very end", "ID_VIDEO_HEIGHT=480\nID_VIDEO_WIDTH=640 \n", 2, 640, 480},
      {"zero byte ends it", std::string("ID_VIDEO_WIDTH=640\n\0ID_VIDEO_HEIGHT=480", 39), 1, 640,
       0},
      {"only blanks", " \r\n \n\t", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringList list;
    list.SetText(IdentifyOutputText(c.raw));
    int width = 0, height = 0;
    ParseIdentifyLines(list, width, height);
    EXPECT_EQ(list.Count(), c.lines);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// A file name holding line breaks and key text: the player repeats it (and its folder) in its
// output, and none of it may pass for the player's own lines.
TEST(IdentifyOutputText, EchoesOfTheMediaPathAreNoKeyLines) {
  struct Case {
    const char* name;
    String path;
    std::string raw;
    int width, height;
    int fakeLines;  // width lines of the name's, read without the guard
  };
  const std::string real = "ID_VIDEO_WIDTH=640\nID_VIDEO_HEIGHT=480\n";
  const std::vector<Case> cases = {
      {"line feeds", u"/m/a\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\nb.wav",
       "Playing /m/a\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\nb.wav.\n"
       "Load subtitles in /m/\nID_FILENAME=/m/a\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\nb.wav\n"
       "ID_DEMUXER=audio\n",
       0, 0, 2},
      {"carriage returns", u"/m/a\rID_VIDEO_WIDTH=4000\r\nID_VIDEO_HEIGHT=3000\rb.bik",
       "ID_FILENAME=/m/a\rID_VIDEO_WIDTH=4000\r\nID_VIDEO_HEIGHT=3000\rb.bik\n" + real, 640, 480, 1},
      {"key text at the start of the name", u"/m/ID_VIDEO_WIDTH=4000",
       "Playing /m/ID_VIDEO_WIDTH=4000.\nID_FILENAME=/m/ID_VIDEO_WIDTH=4000\n" + real, 640, 480, 0},
      {"key lines after the real ones", u"/m/v.bik\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000",
       real + "ID_FILENAME=/m/v.bik\nID_VIDEO_WIDTH=4000\nID_VIDEO_HEIGHT=3000\n", 640, 480, 1},
      {"in the folder's name", u"/m\nID_VIDEO_WIDTH=4000\n/v.bik",
       "Load subtitles in /m\nID_VIDEO_WIDTH=4000\n/\nID_FILENAME=/m\nID_VIDEO_WIDTH=4000\n/v.bik\n" +
           real,
       640, 480, 2},
#ifndef _WIN32
      // A Linux name's bytes as the player writes them; 0xE9 is no UTF-8 and decodes to U+FFFD.
      {"a name that is no UTF-8", String(u"/m/caf") + char16_t(0xDCE9) + u"\nID_VIDEO_WIDTH=4000",
       "ID_FILENAME=/m/caf\xE9\nID_VIDEO_WIDTH=4000\n" + real, 640, 480, 1},
#endif
      {"no echo at all", u"/m/v.bik", real, 640, 480, 0},
      // What a name cannot reach: the player's own lines, which hold no path.
      {"a plain name", u"/m/ID_VIDEO", "ID_FILENAME=/m/ID_VIDEO\nID_VIDEO_WIDTH=720\n", 720, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringList list;
    list.SetText(IdentifyOutputText(c.raw, c.path));
    int width = 0, height = 0;
    ParseIdentifyLines(list, width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // Without the path the same output holds the name's key lines: the fault guarded against.
    const auto fakes = [](const TStringList& lines) {
      int count = 0;
      for (int i = 0; i < lines.Count(); ++i) count += lines[i] == u"ID_VIDEO_WIDTH=4000";
      return count;
    };
    EXPECT_EQ(fakes(list), 0);
    TStringList unguarded;
    unguarded.SetText(IdentifyOutputText(c.raw));
    EXPECT_EQ(fakes(unguarded), c.fakeLines);
  }
}

TEST(WithoutEchoedPath, CutsEveryEchoEvenOnesACutJoins) {
  EXPECT_EQ(WithoutEchoedPath(u"x/a/b/a/bby", u"/a/b"), u"xby");
  // "/a" + "/a/b" + "/b": the cut leaves another echo, which goes too.
  EXPECT_EQ(WithoutEchoedPath(u"x/a/a/b/by", u"/a/b"), u"xy");
  EXPECT_EQ(WithoutEchoedPath(u"Load subtitles in /d/\nID_FILENAME=/d/f\n", u"/d/f"),
            u"Load subtitles in \nID_FILENAME=\n");
  EXPECT_EQ(WithoutEchoedPath(u"ID_VIDEO_WIDTH=640", u""), u"ID_VIDEO_WIDTH=640");
}

}  // namespace
