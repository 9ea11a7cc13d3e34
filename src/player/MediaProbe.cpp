// SPDX-License-Identifier: GPL-2.0-or-later
// The media probe's pure parts: from the identify run's raw output to the video size.
#include "MediaProbe.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {
constexpr const char16_t* WidthKey = u"ID_VIDEO_WIDTH=";
constexpr const char16_t* HeightKey = u"ID_VIDEO_HEIGHT=";

bool StartsWith(const String& line, const String& key) {
  return line.compare(0, key.size(), key) == 0;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}
}  // namespace

String WithoutEchoedPath(String text, const String& mediaPath) {
  if (mediaPath.empty()) return text;
  // The player writes back the bytes it was given; decoded with the output they may read
  // otherwise than the path itself does (a name that is no text in the code page).
  const std::string bytes = StringToFileName(mediaPath);
  const String echoed = AnsiToString(bytes.data(), bytes.size());
  // The whole path first, then its folder ("Load subtitles in ..."), longest first.
  std::vector<String> echoes{mediaPath, echoed, ExtractFilePath(mediaPath),
                             ExtractFilePath(echoed)};
  for (const String& echo : echoes) {
    if (echo.empty()) continue;
    // Each cut shrinks the text; the search goes back far enough to find an echo the cut joined.
    for (std::size_t at = text.find(echo); at != String::npos;
         at = text.find(echo, at >= echo.size() ? at - echo.size() + 1 : 0))
      text.erase(at, echo.size());
  }
  return text;
}

String IdentifyOutputText(const std::string& raw, const String& mediaPath, const String& alias) {
  const std::size_t end = raw.find('\0');
  const String text = WithoutEchoedPath(
      WithoutEchoedPath(AnsiToString(raw.data(), end == std::string::npos ? raw.size() : end),
                        alias),
      mediaPath);
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return text.substr(first, last - first);
}

int IdentifyIntValue(const String& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (text.compare(i, 2, u"0x") == 0) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return 0;
  // The magnitude may reach 2^31 only for a negative value.
  const std::int64_t limit =
      static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        base == 16 ? HexDigit(text[i]) : (text[i] >= u'0' && text[i] <= u'9' ? text[i] - u'0' : -1);
    if (digit < 0) return 0;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return 0;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

void ParseIdentifyLines(const TStringList& lines, int& width, int& height) {
  const String widthKey = WidthKey;
  const String heightKey = HeightKey;
  for (int i = 0; i < lines.Count(); ++i) {
    const String& line = lines[i];
    if (StartsWith(line, widthKey)) width = IdentifyIntValue(line.substr(widthKey.size()));
    if (StartsWith(line, heightKey)) height = IdentifyIntValue(line.substr(heightKey.size()));
  }
}
