// ProbeFile: learns a file's video size from the player's identify run.
#include "MediaProbe.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "../platform/Dialogs.h"
#include "../window/PlayForms.h"
#include "PlayerContract.h"

namespace {
constexpr const char16_t* WidthKey = u"ID_VIDEO_WIDTH=";
constexpr const char16_t* HeightKey = u"ID_VIDEO_HEIGHT=";
const String FailedToOpen = u"Failed to open this file.";
const String UnknownFormat = u"Failed to open this file, unknown format or damaged.";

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

String IdentifyOutputText(const std::string& raw, const String& mediaPath) {
  const std::size_t end = raw.find('\0');
  const String text = WithoutEchoedPath(
      AnsiToString(raw.data(), end == std::string::npos ? raw.size() : end), mediaPath);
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

void TPlayForm::ReadPlayerOutput(HANDLE ReadPipe, std::string& Output) {
  DWORD waiting = 0;
  if (!PeekNamedPipe(ReadPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return;
  std::vector<char> buffer(ProbeReadChunk, 0);
  for (;;) {
    // Never more than is waiting, so the read cannot block.
    const DWORD wanted = waiting < ProbeReadChunk ? waiting : ProbeReadChunk;
    DWORD got = 0;
    if (!ReadFile(ReadPipe, buffer.data(), wanted, &got, nullptr) || got == 0) return;
    Output.append(buffer.data(), got);
    if (got != ProbeReadChunk) return;
    if (!PeekNamedPipe(ReadPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return;
  }
}

bool TPlayForm::ProbeFile(const String& Path) {
  bool result = false;
  FOutputLines->Clear();
  String commandLine = IdentifyCommandLine(PlayerExePath(), Path);

  Screen->SetCursor(crHourGlass);
  Application->ProcessMessages();

  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.lpSecurityDescriptor = nullptr;
  inheritable.bInheritHandle = TRUE;
  HANDLE readPipe = nullptr;
  HANDLE writePipe = nullptr;
  if (!CreatePipe(&readPipe, &writePipe, &inheritable, 0)) {
    readPipe = writePipe = nullptr;
    MessageDlg(FailedToOpen, mtError, mbOK, 0);
  } else {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writePipe;
    startup.hStdError = writePipe;
    PROCESS_INFORMATION process{};
    // The buffer is as long as the line; a line the platform cannot take is not started.
    const bool fits = !commandLine.empty() && commandLine.size() <= MaxCommandLineLength;
    if (!fits || !CreateProcessW(nullptr, PWideChar(commandLine), &inheritable, &inheritable, TRUE,
                                 NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
      MessageDlg(FailedToOpen, mtError, mbOK, 0);
    } else {
      CloseHandle(process.hThread);
      std::string output;
      DWORD exitCode = STILL_ACTIVE;
      bool abandoned = false;
      const DWORD started = GetTickCount();
      for (;;) {
        const std::size_t before = output.size();
        ReadPlayerOutput(readPipe, output);
        const bool asked = GetExitCodeProcess(process.hProcess, &exitCode);
        if (asked && exitCode != STILL_ACTIVE) break;
        // A player that cannot be asked is treated as one that does not end.
        if (!asked || GetTickCount() - started >= ProbeTimeLimit) {
          TerminateProcess(process.hProcess, 1);
          abandoned = true;
          break;
        }
        // A short wait on the player rather than a sleep: it returns as soon as the player
        // ends. Skipped while output flows, so a chatty player never waits on a full pipe.
        if (output.size() == before) WaitForSingleObject(process.hProcess, ProbePollWait);
      }
      // What the player wrote between the last read and its end.
      ReadPlayerOutput(readPipe, output);
      CloseHandle(process.hProcess);

      FOutputLines->SetText(IdentifyOutputText(output, Path));
      if (!abandoned && exitCode == 0 && FOutputLines->Count() > 0) {
        ParseIdentifyLines(*FOutputLines, FVideoWidth, FVideoHeight);
        result = true;
      } else {
        MessageDlg(UnknownFormat, mtError, mbOK, 0);
      }
    }
  }

  Screen->SetCursor(crDefault);
  Application->ProcessMessages();
  if (readPipe != nullptr) CloseHandle(readPipe);
  if (writePipe != nullptr) CloseHandle(writePipe);
  return result;
}
