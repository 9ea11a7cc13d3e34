// The life of one played file: set-up, checks, fitting the window, starting and stopping the
// player, and the Open and Close commands.
#include "Playback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "../platform/Dialogs.h"
#include "../window/PlayForms.h"
#include "PlayerContract.h"
#include "PlayerIdentity.h"

String AppDir;
HANDLE PlayerProcess = nullptr;

namespace {
const String ErrorTitle = u"Error";
const String PlayerError = u"Player error, please reinstall this software.";
const String CannotOpen = u"Cannot open this file.";
const String CannotPlay = u"Cannot play.";

void ErrorBox(HWND owner, const String& text) {
  MessageBoxW(owner, PWideChar(text), PWideChar(ErrorTitle), MB_ICONERROR);
}
}  // namespace

String ColorToKey(TColor color) {
  static constexpr char16_t Digits[] = u"0123456789ABCDEF";
  const auto bits = static_cast<std::uint32_t>(color);
  String key;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t byte = (bits >> shift) & 0xFF;
    key += Digits[byte >> 4];
    key += Digits[byte & 0xF];
  }
  return key;
}

namespace {
// As the aspect rule rounds: to nearest, halves to even, in long double; held within [1, limit].
int RoundedSide(long double value, int limit) {
  const long double rounded = std::nearbyint(value);
  if (!(rounded >= 1)) return 1;
  return rounded >= limit ? limit : static_cast<int>(rounded);
}

// The room for the client on one side of the work area; a window never gets less than 1.
int Room(int area, int frame) {
  const long long room = static_cast<long long>(area) - frame;
  return static_cast<int>(std::clamp<long long>(room, 1, MaxFormExtent));
}
}  // namespace

bool FitVideoToWorkArea(int videoWidth, int videoHeight, int currentWidth, int currentHeight,
                        int frameWidth, int frameHeight, int areaWidth, int areaHeight,
                        int& clientWidth, int& clientHeight) {
  clientWidth = videoWidth > 0 ? videoWidth : currentWidth;
  clientHeight = videoHeight > 0 ? videoHeight : currentHeight;
  const int roomWidth = Room(areaWidth, frameWidth), roomHeight = Room(areaHeight, frameHeight);
  const bool wide = videoWidth > 0 && clientWidth > roomWidth;
  const bool tall = videoHeight > 0 && clientHeight > roomHeight;
  if (!wide && !tall) return false;
  if (videoWidth <= 0 || videoHeight <= 0) {
    // No shape to keep: only the side the video sets is held within the room.
    if (wide) clientWidth = roomWidth;
    if (tall) clientHeight = roomHeight;
    return true;
  }
  // Both ways as the aspect rule computes them, so both round alike.
  const long double ratio = static_cast<long double>(videoWidth) / videoHeight;
  const long double inverse = static_cast<long double>(videoHeight) / videoWidth;
  const bool byWidth = static_cast<long long>(videoWidth) * roomHeight >
                       static_cast<long long>(videoHeight) * roomWidth;
  // The first size found that the aspect rule keeps, a step or two below the largest; the
  // largest itself when the shape is too extreme for any.
  constexpr int Tries = 4;
  int firstWidth = 0, firstHeight = 0;
  for (int step = 0; step < Tries; ++step) {
    int width = 0, height = 0;
    if (byWidth) {
      width = std::max(roomWidth - step, 1);
      height = RoundedSide(width * inverse, roomHeight);
    } else {
      height = std::max(roomHeight - step, 1);
      width = RoundedSide(height * ratio, roomWidth);
    }
    if (step == 0) {
      firstWidth = width;
      firstHeight = height;
    }
    // What the aspect rule would leave of it: it rounds the short side from the other.
    const bool narrow = ratio > static_cast<long double>(width) / height;
    const bool kept = narrow ? RoundedSide(height * ratio, MaxFormExtent) == width
                             : RoundedSide(width * inverse, MaxFormExtent) == height;
    if (kept) {
      clientWidth = width;
      clientHeight = height;
      return true;
    }
  }
  clientWidth = firstWidth;
  clientHeight = firstHeight;
  return true;
}

void TPlayForm::FormCreate(TObject* /*Sender*/) {
  PlayerProcess = nullptr;
  AppDir = ExtractFilePath(Application->ExeName());
  FOutputLines = std::make_unique<TStringList>();
  FSavedColor = Color();
}

void TPlayForm::FormDestroy(TObject* /*Sender*/) {
  StopPlayback();
  FOutputLines.reset();
}

void TPlayForm::StopPlayback() {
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
  const String player = PlayerExePath();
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
  StopPlayback();
  if (!CheckPlayer()) return;
  if (!FileExists(Path)) return;
  if (!ProbeFile(Path)) return;
  if (FVideoWidth == 0 || FVideoHeight == 0) {
    ErrorBox(Handle(), CannotOpen);
    return;
  }

  // Windowed only: full screen keeps its bounds. A window larger than the work area would put
  // its frame, even its caption and menu, where no one can reach them: the largest client of
  // the video's shape that fits is taken then, and the window centred in the work area.
  int clientWidth = FVideoWidth, clientHeight = FVideoHeight;
  const bool fitted =
      BorderStyle() != bsNone &&
      FitVideoToWorkArea(FVideoWidth, FVideoHeight, ClientWidth(), ClientHeight(),
                         Width() - ClientWidth(), Height() - ClientHeight(),
                         Screen->WorkAreaWidth(), Screen->WorkAreaHeight(), clientWidth,
                         clientHeight);
  bool changed = false;
  if (FVideoWidth > 0 && BorderStyle() != bsNone && ClientWidth() != clientWidth) {
    SetClientWidth(clientWidth);
    changed = true;
  }
  if (FVideoHeight > 0 && BorderStyle() != bsNone && ClientHeight() != clientHeight) {
    SetClientHeight(clientHeight);
    changed = true;
  }
  if (changed && fitted) {
    // Never above or left of the work area, even when not even the smallest window fits.
    SetLeft(Screen->WorkAreaLeft() + std::max((Screen->WorkAreaWidth() - Width()) / 2, 0));
    SetTop(Screen->WorkAreaTop() + std::max((Screen->WorkAreaHeight() - Height()) / 2, 0));
  } else if (changed) {
    SetLeft(Screen->DesktopLeft() + (Screen->DesktopWidth() - Width()) / 2);
    SetTop(Screen->DesktopTop() + (Screen->DesktopHeight() - Height()) / 2);
  }

  // Only now, so the aspect rule leaves the fitting above alone.
  FFileName = Path;
  SetCaption(Application->Title() + u" - " + Path);
  SetColor(clBlack);

  String commandLine = PlayCommandLine(PlayerExePath(), reinterpret_cast<std::uintptr_t>(Handle()),
                                       ColorToKey(Color()), Path);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  const bool fits = !commandLine.empty() && commandLine.size() <= MaxCommandLineLength;
  if (!fits || !CreateProcessW(nullptr, PWideChar(commandLine), nullptr, nullptr, TRUE,
                               DETACHED_PROCESS, nullptr, PWideChar(AppDir), &startup, &process)) {
    ErrorBox(Handle(), CannotPlay);
    return;
  }
  CloseHandle(process.hThread);
  PlayerProcess = process.hProcess;
  SetActiveWindow(Handle());
}

void TPlayForm::OpenMenuItemClick(TObject* /*Sender*/) {
  auto dialog = std::make_unique<TOpenDialog>(this);
  dialog->SetDefaultExt(u"bik");
  dialog->SetFilter(u"BIK File (*.bik)|*.bik");
  if (dialog->Execute()) PlayFile(dialog->FileName());
}

void TPlayForm::CloseMenuItemClick(TObject* /*Sender*/) { StopPlayback(); }
