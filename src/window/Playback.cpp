// SPDX-License-Identifier: GPL-2.0-or-later
// The life of one played file: set-up, checks, fitting the window, starting and stopping the
// player, and the Open and Close commands.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "../platform/Dialogs.h"
#include "../player/ColorKey.h"
#include "../player/PlayerContract.h"
#include "../player/PlayerIdentity.h"
#include "PlayForm.h"
#include "WindowGeometry.h"

namespace {
const String ErrorTitle = u"Error";
const String PlayerError = u"Player error, please reinstall this software.";
const String CannotOpen = u"Cannot open this file.";
const String CannotPlay = u"Cannot play.";

// The errors of a file being opened or played are Win32 message boxes owned by the window; those
// of the player check and of the probe (IdentifyRun.cpp) are the layer's MessageDlg. Both show
// the same: titled "Error", the error icon and one OK button. Which error takes which has no
// reason of its own: each keeps the kind it has always had.
void ErrorBox(HWND owner, const String& text) {
  MessageBoxW(owner, PWideChar(text), PWideChar(ErrorTitle), MB_ICONERROR);
}

// A job that ends its processes when its last handle closes: the program holds the only one, so
// a program that ends in any way, even killed, takes its player with it. nullptr when the
// system gives none; the player then runs as before, ended only by StopPlayback.
HANDLE CreatePlayerJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}
}  // namespace

bool ResumeInPlayerJob(const PROCESS_INFORMATION& process) {
  // A system that refuses the job (the program may run inside a job of its own that forbids
  // another) still runs the child; only the ending with the program is lost then.
  if (PlayerJob != nullptr) AssignProcessToJobObject(PlayerJob, process.hProcess);
  const bool resumed = ResumeThread(process.hThread) != static_cast<DWORD>(-1);
  CloseHandle(process.hThread);
  if (!resumed) {
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hProcess);
  }
  return resumed;
}

void TPlayForm::FormCreate(TObject* /*Sender*/) {
  PlayerProcess = nullptr;
  PlayerJob = CreatePlayerJob();
  PreparePlayerEnvironment();
  AppDir = ExtractFilePath(Application->ExeName());
  FOutputLines = std::make_unique<TStringList>();
  FSavedColor = Color();
}

void TPlayForm::FormDestroy(TObject* /*Sender*/) {
  StopPlayback();
  if (PlayerJob != nullptr) CloseHandle(PlayerJob);
  PlayerJob = nullptr;
  FOutputLines.reset();
}

void TPlayForm::StopPlayback() {
  LetScreenSleep();
  if (PlayerProcess != nullptr) {
    TerminateProcess(PlayerProcess, 0);
    // Terminated: nothing else needs the handle, and closing it leaves no process behind.
    CloseHandle(PlayerProcess);
  }
  PlayerProcess = nullptr;
  FFileName.clear();
  SetCaption(Application->Title());
  FVideoWidth = 0;
  FVideoHeight = 0;
  if (FOutputLines) FOutputLines->Clear();
  SetColor(FSavedColor);
}

bool TPlayForm::CheckPlayer() {
  const String player = PlayerExePath(AppDir);
  bool result = FileExists(player);
  if (!VerifyPlayerFile(player)) result = false;
  if (!result) MessageDlg(PlayerError, mtError, mbOK, 0);
  return result;
}

bool TPlayForm::VerifyPlayerFile(const String& Path) {
  try {
    TFileStream stream(Path, fmOpenRead | fmShareDenyNone);
    if (stream.Seek(PlayerIdentityOffset, soBeginning) != PlayerIdentityOffset) return false;
    std::vector<std::uint8_t> block(PlayerIdentitySize);
    stream.ReadBuffer(block.data(), PlayerIdentitySize);
    for (const TPlayerIdentityEntry& entry : PlayerIdentity) {
      if (block.at(static_cast<std::size_t>(entry.Position)) != entry.Value) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TPlayForm::PlayFile(const String& Path) {
  // One load at a time, whoever asks.
  if (!PlaybackCommandAllowed()) return;
  FLoading = true;
  try {
    LoadFile(Path);
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
}

void TPlayForm::LoadFile(const String& Path) {
  StopPlayback();
  if (!CheckPlayer()) return;
  // A name that holds something no player can read a video from (a folder, a device, a pipe, a
  // file it may not read) is told, rather than passed over in silence or given to the player.
  if (FileAccess(Path) == faUnreadable) {
    ErrorBox(Handle(), CannotOpen);
    return;
  }
  if (!FileExists(Path)) return;
  if (!ProbeFile(Path)) return;
  // Exit came while the file was probed: the program ends, and nothing more is started.
  if (Application->Terminated()) return;
  if (FVideoWidth == 0 || FVideoHeight == 0) {
    ErrorBox(Handle(), CannotOpen);
    return;
  }

  // Windowed only: full screen and a maximised window keep their bounds. A window larger than
  // the work area would put its frame, even its caption and menu, where no one can reach them:
  // the placement fits it to the work area then.
  if (BorderStyle() != bsNone && WindowState() != wsMaximized) {
    const TWindowPlacement placement =
        PlaceWindowForVideo({.Video = {FVideoWidth, FVideoHeight},
                             .Window = {Left(), Top(), Width(), Height()},
                             .Client = {ClientWidth(), ClientHeight()},
                             .Monitors = Screen->MonitorList(),
                             .Desktop = {Screen->DesktopLeft(), Screen->DesktopTop(),
                                         Screen->DesktopWidth(), Screen->DesktopHeight()},
                             .Smallest = {MinClientWidth(), MinClientHeight()}});
    if (placement.Changed) {
      if (ClientWidth() != placement.ClientWidth) SetClientWidth(placement.ClientWidth);
      if (ClientHeight() != placement.ClientHeight) SetClientHeight(placement.ClientHeight);
      SetLeft(placement.Bounds.Left);
      SetTop(placement.Bounds.Top);
    }
  }

  // Only now, so the aspect rule leaves the fitting above alone.
  FFileName = Path;
  SetCaption(Application->Title() + u" - " + Path);
  SetColor(clBlack);

  String commandLine = PlayCommandLine(
      PlayerExePath(AppDir), reinterpret_cast<std::uintptr_t>(Handle()), ColorToKey(Color()), Path);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so that no moment passes in which the program could end
  // and leave it running.
  if (!CommandLineFits(commandLine) ||
      !CreateProcessW(nullptr, PWideChar(commandLine), nullptr, nullptr, TRUE,
                      DETACHED_PROCESS | CREATE_SUSPENDED, nullptr, PWideChar(AppDir), &startup,
                      &process)) {
    ErrorBox(Handle(), CannotPlay);
    return;
  }
  if (!ResumeInPlayerJob(process)) {
    ErrorBox(Handle(), CannotPlay);
    return;
  }
  PlayerProcess = process.hProcess;
  KeepScreenAwake();
  SetActiveWindow(Handle());
}

void TPlayForm::OpenMenuItemClick(TObject* /*Sender*/) {
  if (!PlaybackCommandAllowed()) return;
  auto dialog = std::make_unique<TOpenDialog>(this);
  dialog->SetDefaultExt(u"bik");
  dialog->SetFilter(u"BIK File (*.bik)|*.bik");
  if (dialog->Execute()) PlayFile(dialog->FileName());
}

void TPlayForm::CloseMenuItemClick(TObject* /*Sender*/) {
  if (!PlaybackCommandAllowed()) return;
  StopPlayback();
}
