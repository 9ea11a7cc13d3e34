// SPDX-License-Identifier: GPL-2.0-or-later
#include "../CommandLine.h"

#include <cstddef>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

// The first argument is the program: it ends at the next blank, or at its closing quote when it
// starts with one, and backslashes mean nothing in it. Characters right after that closing quote
// start the next argument. The others follow the rules of the current C runtime (the one since
// 2008): inside a quoted stretch "" gives one literal quote and the stretch goes on.
std::vector<String> SplitCommandLine(const String& commandLine) {
  std::vector<String> arguments;
  const std::size_t n = commandLine.size();
  if (n == 0) return arguments;

  std::size_t i = 0;
  String program;
  if (commandLine[0] == u'"') {
    for (i = 1; i < n && commandLine[i] != u'"'; ++i) program += commandLine[i];
    if (i < n) ++i;  // the closing quote
  } else {
    for (; i < n && !IsBlank(commandLine[i]); ++i) program += commandLine[i];
  }
  arguments.push_back(program);

  for (;;) {
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i >= n) break;

    String argument;
    bool quoted = false;
    while (i < n) {
      std::size_t backslashes = 0;
      while (i < n && commandLine[i] == u'\\') {
        ++backslashes;
        ++i;
      }
      if (i < n && commandLine[i] == u'"') {
        argument.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          argument += u'"';
        } else if (quoted && i + 1 < n && commandLine[i + 1] == u'"') {
          argument += u'"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      argument.append(backslashes, u'\\');
      if (i >= n || (!quoted && IsBlank(commandLine[i]))) break;
      argument += commandLine[i++];
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// Backslashes are doubled only where a quote follows them: the argument's own quotes, and the
// closing one.
String QuoteCommandLineArgument(const String& argument) {
  String quoted = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      quoted.append(2 * backslashes + 1, u'\\');
    } else {
      quoted.append(backslashes, u'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, u'\\');
  quoted += u'"';
  return quoted;
}
