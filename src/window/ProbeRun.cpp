// SPDX-License-Identifier: GPL-2.0-or-later
// ProbeFile: learns a file's video size from the player's identify run.
#include "ProbeRun.h"

#include <string>
#include <vector>

#include "../platform/Dialogs.h"
#include "../player/MediaProbe.h"
#include "../player/PlayerContract.h"
#include "PlayForms.h"

namespace {
const String FailedToOpen = u"Failed to open this file.";
const String UnknownFormat = u"Failed to open this file, unknown format or damaged.";

// Puts a child made suspended into the player's job and lets it run; false, with the child ended
// and its handles closed, when it cannot run. A system that refuses the job still probes; only
// the ending with the program is lost then.
bool ResumeInPlayerJob(const PROCESS_INFORMATION& process) {
  if (PlayerJob != nullptr) AssignProcessToJobObject(PlayerJob, process.hProcess);
  if (ResumeThread(process.hThread) != static_cast<DWORD>(-1)) return true;
  TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return false;
}
}  // namespace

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

      FOutputLines->SetText(IdentifyOutputText(output, Path, alias.Path()));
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
