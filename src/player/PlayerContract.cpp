// SPDX-License-Identifier: GPL-2.0-or-later
#include "PlayerContract.h"

#include "../platform/CommandLine.h"
#include "../platform/WinApi.h"

namespace {
// The first argument is read up to its closing quote, without escapes: a path holding a quote
// cannot be written there.
String QuotedProgram(const String& playerPath) {
  if (playerPath.find(u'"') != String::npos) return {};
  // Quoted even when the path has no blanks, so an accepted path never gives empty text and the
  // callers can take empty as refusal.
  return u"\"" + playerPath + u"\"";
}
}  // namespace

// Joined as is: without its trailing separator, C:\App would give C:\Appmplayer.exe on Windows.
String PlayerExePath(const String& appDir) { return appDir + PlayerExeName; }

bool CommandLineFits(const String& commandLine) {
  return !commandLine.empty() && commandLine.size() <= MaxCommandLineLength;
}

String IdentifyCommandLine(const String& playerPath, const String& mediaPath) {
  const String program = QuotedProgram(playerPath);
  if (program.empty()) return {};
  return program + PlayerIdentifyOptions + u" " + QuoteCommandLineArgument(mediaPath);
}

String PlayCommandLine(const String& playerPath, std::uintptr_t window, const String& colorKey,
                       const String& mediaPath, const char16_t* videoOutput,
                       const char16_t* priority) {
  const String program = QuotedProgram(playerPath);
  if (program.empty()) return {};
  // Each option brings its own leading blank, so an empty priority leaves no gap. The colour
  // digits must directly follow their option, which ends in 0x: window 1234 and key 000000 give
  // -wid 1234 -vo gl -colorkey 0x000000 on Linux.
  return program + PlayerWindowOption + UIntToStr(window) + videoOutput + PlayerColorKeyOption +
         colorKey + PlayerSyncOptions + PlayerSlaveOptions + priority + u" " +
         QuoteCommandLineArgument(mediaPath);
}
