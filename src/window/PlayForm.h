// SPDX-License-Identifier: GPL-2.0-or-later
// The program's one window: playback, menu, aspect-ratio resizing and full screen.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "../platform/Dialogs.h"
#include "../platform/Forms.h"
#include "../platform/Menus.h"
#include "../platform/WinApi.h"

class TPlayForm : public TForm {
 public:
  // The window definition: properties, menu and event wiring.
  TPlayForm();
  ~TPlayForm() override;

  // Components.
  TMainMenu* MainMenu = nullptr;
  TMenuItem* FileMenuItem = nullptr;
  TMenuItem* OpenMenuItem = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* CloseMenuItem = nullptr;
  TMenuItem* N2 = nullptr;
  TMenuItem* FullscreenMenuItem = nullptr;
  TMenuItem* N3 = nullptr;
  TMenuItem* ExitMenuItem = nullptr;
  TMenuItem* HelpMenuItem = nullptr;
  TMenuItem* HomepageMenuItem = nullptr;
  TMenuItem* AboutMenuItem = nullptr;

  // Event handlers.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void OpenMenuItemClick(TObject* Sender);
  void CloseMenuItemClick(TObject* Sender);
  void FullscreenMenuItemClick(TObject* Sender);
  void ExitMenuItemClick(TObject* Sender);
  void HomepageMenuItemClick(TObject* Sender);
  void AboutMenuItemClick(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDropFile(TObject* Sender, const String& FileName);

  // Whether a command that starts, stops or resizes playback (Open, Close, Fullscreen, their
  // keys, a dropped file) may run now. Not while PlayFile checks, probes and starts a file: the
  // load lets the window's events through, so that it repaints and takes Exit, and a command run
  // in there would start a second load or pull the state from under this one. Such a command is
  // dropped, as the hourglass tells the user the program is busy.
  bool PlaybackCommandAllowed() const { return !FLoading; }

  // Playback.
  // Plays a file the user chose: from the Open dialog, the command line or a drop.
  void PlayFile(const String& Path);
  void StopPlayback();
  bool CheckPlayer();
  bool VerifyPlayerFile(const String& Path);
  bool ProbeFile(const String& Path);
  // Takes whatever the player has written to the pipe so far and appends it to Output, up to
  // ProbeOutputLimit bytes in all; what comes beyond is read and dropped. One call reads at most
  // ProbeReadPerCall bytes, so a player that writes without pause cannot hold the caller. Gives
  // the number of bytes taken from the pipe, kept or not.
  std::size_t ReadPlayerOutput(HANDLE ReadPipe, std::string& Output);
  // The display is kept on while a play run lasts, and only then.
  void KeepScreenAwake();
  void LetScreenSleep();
  // Lets the screen sleep once the player has ended by itself.
  void CheckPlayerRunning();

  // Playback state.
  String FFileName;
  int FVideoWidth = 0;
  int FVideoHeight = 0;
  std::unique_ptr<TStringList> FOutputLines;
  TColor FSavedColor = clBtnFace;
  bool FKeepingScreenAwake = false;

  // Outer bounds from before full screen.
  int FSavedTop = 0;
  int FSavedLeft = 0;
  int FSavedHeight = 0;
  int FSavedWidth = 0;

 private:
  // PlayFile's steps, run while FLoading holds the playback commands back.
  void LoadFile(const String& Path);
  bool FLoading = false;

  // Owns the menu tree; MainMenu and the item pointers point into it.
  std::unique_ptr<TMainMenu> FMainMenu;

  // FormResize's last correction: the client size it started from, the size it asked for, and
  // how often in a row the window system has answered it with the size it started from. A
  // window system that clamps or refuses the size answers with a resize of its own; asking for
  // the same size on every such answer would go on without end.
  static constexpr int MaxRepeatedRequests = 2;
  int FResizedFromWidth = 0;
  int FResizedFromHeight = 0;
  int FRequestedClientWidth = 0;
  int FRequestedClientHeight = 0;
  int FRepeatedRequests = 0;
};

extern TPlayForm* PlayForm;

// Program-wide: the program's directory with its trailing separator, and the running player.
extern String AppDir;
extern HANDLE PlayerProcess;
// The job the player runs in, which ends it when the program's handle to it closes, also when the
// program is killed; nullptr when none could be made.
extern HANDLE PlayerJob;
// Puts a child started suspended into PlayerJob and lets it run, so that no moment passes in which
// the program could end and leave it running. The thread handle is closed; false, with the child
// ended and its process handle closed too, when it cannot run.
bool ResumeInPlayerJob(const PROCESS_INFORMATION& process);
