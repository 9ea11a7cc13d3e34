// SPDX-License-Identifier: GPL-2.0-or-later
// What the stand-in player and the tests that run it agree on.
//
// Identify run (the arguments hold "-identify" and "-vo null"): the last argument names a
// fixture, a text file whose first line is FixtureMagic and whose other lines are, in order:
//   out TEXT      write TEXT to standard output and flush (escapes: \n \r \t \0 \\ \xHH)
//   line TEXT     the same followed by a line feed
//   err TEXT      write TEXT to standard error and flush
//   flood BYTES   write BYTES bytes of filler lines ("flood..." of 64 bytes each, the last one
//                 cut short) to stdout
//   sleep MS      pause
//   await PATH    pause until a file exists at PATH (a slow read that the test ends; a minute
//                 at most)
//   endless       write filler lines to stdout without end
//   exit CODE     end with CODE (the end of the fixture ends with 0)
//   hang          never end
//   crash         end abnormally (abort)
//   remove PATH   delete the file at PATH
//   move FROM => TO   rename FROM to TO (a player that goes away between two runs: on
//                 Windows a running program can be renamed, not deleted)
//   play-exit MS [CODE]   only read in a play run: end MS milliseconds after starting
//   helper PATH   start a helper process that sleeps until it is ended, and write its pid into
//                 PATH (a player that forks; Linux only, nothing on Windows)
//   play-helper PATH      the same, only read in a play run
// Blank lines and lines starting with '#' are skipped. A file that is not a fixture makes the
// identify run print nothing and end with 1.
//
// Play run (the arguments hold "-wid N"): draws StandinColor over window N's client area (on X a
// child window, on Windows a window owned by N) that follows its size, until it is terminated. With
// HeadlessVariable set to a non-empty value it draws nothing: tests of a made-up window system give
// made-up handles, which may name some other program's window.
//
// Both runs record what they were given into a file beside the executable as it was named on
// the command line (argv[0]'s directory): RecordIdentify or RecordPlay, replaced whole by each
// run. Its lines: "pid N", "cwd PATH", "fds 0 1 2 ..." (the open descriptors, where the
// platform can list them), then "arg TEXT" per argument from argv[1] on, with the escapes above.
// Either run honours "-dumpfile NAME" by writing NAME relative to its current directory, as the
// real player would: a test can see an option that slipped in through a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin {
constexpr const char* FixtureMagic = "vidorra-standin-fixture";
constexpr const char* RecordIdentify = "standin-identify.txt";
constexpr const char* RecordPlay = "standin-play.txt";
constexpr const char* HeadlessVariable = "VIDORRA_STANDIN_HEADLESS";
// 0xRRGGBB, pure magenta: never the program's idle or black background.
constexpr std::uint32_t StandinColor = 0xFF00FF;

// The escapes of fixture texts and records: \n \r \t \0 \\ \xHH.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '0':
        out += '\0';
        break;
      case 'x':
        if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
          out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

inline std::string Escape(const std::string& text) {
  constexpr const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace standin
