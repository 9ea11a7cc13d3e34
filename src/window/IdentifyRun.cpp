// SPDX-License-Identifier: GPL-2.0-or-later
// ProbeFile: learns a file's video size from the player's identify run.
#include "IdentifyRun.h"

#include <algorithm>
#include <string>

#include "../platform/Dialogs.h"
#include "../player/MediaProbe.h"
#include "../player/PlayerContract.h"
#include "PlayForm.h"

namespace {
const String FailedToOpen = u"Failed to open this file.";
const String UnknownFormat = u"Failed to open this file, unknown format or damaged.";

// A player that is still reading the file at the limit says nothing of the file: a good one on
// a slow disk takes that long too.
const String TimedOut = u"Failed to open this file, the player took too long to read it.";
}  // namespace

std::size_t TPlayForm::ReadPlayerOutput(HANDLE ReadPipe, std::string& Output) {
  std::size_t taken = 0;
  DWORD waiting = 0;
  if (!PeekNamedPipe(ReadPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return 0;
  // Made anew, zero-filled, for each call; on the stack, so that a player that writes without
  // pause costs no allocation per read.
  char buffer[ProbeReadChunk] = {};
  while (taken < ProbeReadPerCall) {
    // Never more than is waiting, so the read cannot block.
    const DWORD wanted = waiting < ProbeReadChunk ? waiting : ProbeReadChunk;
    DWORD got = 0;
    if (!ReadFile(ReadPipe, buffer, wanted, &got, nullptr) || got == 0) return taken;
    taken += got;
    if (Output.size() < ProbeOutputLimit)
      Output.append(buffer, std::min<std::size_t>(got, ProbeOutputLimit - Output.size()));
    if (got != ProbeReadChunk) return taken;
    if (!PeekNamedPipe(ReadPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
      return taken;
  }
  return taken;
}

bool TPlayForm::ProbeFile(const String& Path) {
  bool result = false;
  FOutputLines->Clear();
  // The player writes back the name it is given, and the names of files beside it that start
  // alike: given a plain alias in a folder of its own, it can echo no text of anyone else's.
  const TFileAlias alias(Path);
  String commandLine =
      alias.Path().empty() ? String() : IdentifyCommandLine(PlayerExePath(AppDir), alias.Path());

  Screen->SetCursor(crHourGlass);
  Application->ProcessMessages();

  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.lpSecurityDescriptor = nullptr;
  inheritable.bInheritHandle = TRUE;
  HANDLE readPipe = nullptr;
  HANDLE writePipe = nullptr;
  if (Application->Terminated()) {
    // Exit came with the events just handled: the program ends, and no player is started.
  } else if (!CreatePipe(&readPipe, &writePipe, &inheritable, 0)) {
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
    // The buffer is as long as the line; a line the platform cannot take is not started. Held
    // until it is in the player's job, as the play run is, so that it ends with the program.
    if (!CommandLineFits(commandLine) ||
        !CreateProcessW(nullptr, PWideChar(commandLine), &inheritable, &inheritable, TRUE,
                        NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process)) {
      MessageDlg(FailedToOpen, mtError, mbOK, 0);
    } else if (!ResumeInPlayerJob(process)) {
      MessageDlg(FailedToOpen, mtError, mbOK, 0);
    } else {
      std::string output;
      DWORD exitCode = STILL_ACTIVE;
      bool timedOut = false;
      bool ending = false;
      const DWORD started = GetTickCount();
      DWORD handled = started;
      // The time spent handling the window's events, which the limit does not count. A modal
      // box opened from them (About; on Windows also the menu's and the frame's own loops) and
      // the desktop's opener for the homepage hold this loop in there for as long as the user
      // keeps them: that time is the user's, not the player's, and a box left open must not
      // turn a good file into a time-out.
      DWORD handling = 0;
      std::size_t readBefore = 0;
      for (;;) {
        const std::size_t read = ReadPlayerOutput(readPipe, output);
        const bool asked = GetExitCodeProcess(process.hProcess, &exitCode);
        if (asked && exitCode != STILL_ACTIVE) break;
        // Exit, the close button or an end signal came in with the window's events.
        ending = Application->Terminated();
        // A player that cannot be asked is treated as one that does not end.
        timedOut = !asked || GetTickCount() - started - handling >= ProbeTimeLimit;
        if (ending || timedOut) {
          TerminateProcess(process.hProcess, 1);
          break;
        }
        // The window repaints and takes Exit while the player reads a slow file; the commands
        // that touch playback are held back meanwhile (PlaybackCommandAllowed).
        if (GetTickCount() - handled >= ProbeMessageInterval) {
          const DWORD before = GetTickCount();
          Application->ProcessMessages();
          handled = GetTickCount();
          handling += handled - before;
        }
        // A short wait on the player rather than a sleep: it returns as soon as the player
        // ends. Skipped while output flows, in this pass or the one before (a writer that has
        // just been given room needs a moment to fill it), so a chatty player never waits on a
        // full pipe.
        if (read == 0 && readBefore == 0) WaitForSingleObject(process.hProcess, ProbePollWait);
        readBefore = read;
      }
      // What the player wrote between the last read and its end.
      if (!ending && !timedOut) ReadPlayerOutput(readPipe, output);
      CloseHandle(process.hProcess);

      FOutputLines->SetText(IdentifyOutputText(output, Path, alias.Path()));
      if (ending) {
        // The program ends: nothing more to tell about this file.
      } else if (timedOut) {
        MessageDlg(TimedOut, mtError, mbOK, 0);
      } else if (exitCode == 0 && FOutputLines->Count() > 0) {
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
