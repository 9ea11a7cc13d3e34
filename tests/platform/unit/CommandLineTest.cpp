// SPDX-License-Identifier: GPL-2.0-or-later
// Command lines split and quoted as Windows reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

std::string Show(const String& text) {
  std::string shown;
  for (char16_t c : text) {
    if (c == u'\n') {
      shown += "\\n";
    } else if (c == u'\t') {
      shown += "\\t";
    } else if (c < 0x80) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return shown;
}

// The angle brackets keep argument boundaries visible: no arguments give [], one empty argument
// gives [<>], and "a b" as one argument differs from "a" and "b".
std::string Show(const std::vector<String>& arguments) {
  std::string shown = "[";
  for (const String& argument : arguments) shown += "<" + Show(argument) + ">";
  return shown + "]";
}

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    String commandLine;
    std::vector<String> arguments;
  };
  // Backslashes count only in a run that meets a quote, where each pair yields one. Three before a
  // quote give one backslash and a literal quote; four give two backslashes, and the quote then
  // opens or closes a quoted stretch. The program name follows its own rule, so leading blanks end
  // it at once and leave it empty.
  const Case cases[] = {
      {u"", {}},
      {u"prog", {u"prog"}},
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"prog\ta \t b", {u"prog", u"a", u"b"}},
      {u"prog a   ", {u"prog", u"a"}},
      // The program: a quoted one ends at the next quote, and backslashes mean nothing in it.
      {uR"("C:\Program Files\mplayer.exe" -identify)",
       {uR"(C:\Program Files\mplayer.exe)", u"-identify"}},
      {uR"("C:\dir\" x)", {uR"(C:\dir\)", u"x"}},
      {uR"("a\"b c)", {uR"(a\)", u"b", u"c"}},
      {uR"("prog"next x)", {u"prog", u"next", u"x"}},
      {uR"("unterminated program)", {u"unterminated program"}},
      {uR"(C:\dir\"x" y)", {uR"(C:\dir\"x")", u"y"}},
      {u"  prog x", {u"", u"prog", u"x"}},
      {uR"("" x)", {u"", u"x"}},
      // The arguments after it.
      {uR"(p "a b" c)", {u"p", u"a b", u"c"}},
      {uR"(p "" x "")", {u"p", u"", u"x", u""}},
      {uR"(p a"b c"d)", {u"p", u"ab cd"}},
      {uR"(p a\\b)", {u"p", uR"(a\\b)"}},
      {uR"(p a\")", {u"p", uR"(a")"}},
      {uR"(p a\\\"b)", {u"p", uR"(a\"b)"}},
      {uR"(p a\\\\"b c")", {u"p", uR"(a\\b c)"}},
      {uR"(p "a\\")", {u"p", uR"(a\)"}},
      {uR"(p "a\\" b)", {u"p", uR"(a\)", u"b"}},
      {uR"(p a\)", {u"p", uR"(a\)"}},
      {uR"(p "a\")", {u"p", uR"(a")"}},
      {uR"(p "a b)", {u"p", u"a b"}},
      // Since 2008 the C runtime reads "" inside quotes as a quote and stays inside.
      {uR"(p "a""b c")", {u"p", uR"(a"b c)"}},
      {uR"(p """")", {u"p", uR"(")"}},
      {u"p x\ny", {u"p", u"x\ny"}},
      {u"p \u00FC\U0001F3AE", {u"p", u"\u00FC\U0001F3AE"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(SplitCommandLine(c.commandLine)), Show(c.arguments)) << Show(c.commandLine);
  }
}

TEST(QuoteCommandLineArgument, EscapesOnlyBackslashesBeforeAQuote) {
  struct Case {
    String argument;
    String quoted;
  };
  // A run of n backslashes before a quote becomes 2n + 1, so one turns into three and two into
  // five. A run at the end is doubled, because the closing quote follows it; other backslashes
  // stay single.
  const Case cases[] = {
      {u"", uR"("")"},
      {u"a b", uR"("a b")"},
      {uR"(C:\My Videos\intro.bik)", uR"("C:\My Videos\intro.bik")"},
      {uR"(a"b)", uR"("a\"b")"},
      {uR"(a\"b)", uR"("a\\\"b")"},
      {uR"(a\\"b)", uR"("a\\\\\"b")"},
      {uR"(a\)", uR"("a\\")"},
      {uR"(a\\)", uR"("a\\\\")"},
      {uR"(")", uR"("\"")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(QuoteCommandLineArgument(c.argument)), Show(c.quoted)) << Show(c.argument);
  }
}

std::vector<String> RoundTripArguments() {
  String longest;
  while (longest.size() < 4000) longest += uR"(dir with "quotes"\ and \\slashes\)";
  // The repeated piece has 33 characters, so the loop stops at 4026 and this cuts the text to
  // exactly 4000.
  longest.resize(4000);
  return {
      u"/media/My Game/intro.bik",
      uR"(/media/a "quoted" name.bik)",
      uR"(ends in a quote")",
      uR"(")",
      uR"("")",
      uR"(\")",
      uR"(back\\"slashes\\\"before\"quotes)",
      uR"(trailing\)",
      uR"(trailing\\\)",
      uR"(C:\Program Files\)",
      u"-identify",
      u"-vo null",
      u"line\nbreak",
      u"tab\there",
      u"\u00FCnic\u00F6de \u65E5\u672C \U0001F3AE",
      longest,
      u"   ",
      u"",
  };
}

TEST(QuoteCommandLineArgument, SplitGivesEachArgumentBack) {
  for (const String& argument : RoundTripArguments()) {
    // The program name is quoted by hand, since the escapes QuoteCommandLineArgument writes would
    // not be undone in that position.
    const String commandLine = u"\"/opt/vidorra/mplayer\" " + QuoteCommandLineArgument(argument);
    const std::vector<String> expected = {u"/opt/vidorra/mplayer", argument};
    EXPECT_EQ(Show(SplitCommandLine(commandLine)), Show(expected)) << Show(commandLine);
  }
}

// With all arguments on one line, an argument whose quotes do not close properly would swallow or
// split its neighbours.
TEST(QuoteCommandLineArgument, SplitGivesAllArgumentsBackTogether) {
  std::vector<String> expected = {u"prog"};
  String commandLine = u"prog";
  for (const String& argument : RoundTripArguments()) {
    commandLine += u" " + QuoteCommandLineArgument(argument);
    expected.push_back(argument);
  }
  EXPECT_EQ(Show(SplitCommandLine(commandLine)), Show(expected));
}

}  // namespace
