// SPDX-License-Identifier: GPL-2.0-or-later
// What tests see of, and do to, the in-memory window system. Only tests include this header.
//
// Everything is synchronous: a setter, a user action or a call reaches the form's handlers
// before it returns, so a test reads the result on the next line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../Dialogs.h"
#include "../Forms.h"
// It records the Win32-shaped services by their names, which WinApi.h may rename (Windows).
#include "../WinApi.h"
#include "../common/Native.h"

namespace headless {

// The simulated window manager's decoration. bsNone windows have none of it but the menu bar.
struct Frame {
  int Left = 8;
  int Right = 8;
  int Bottom = 8;
  int Caption = 31;
  int MenuBar = 20;
  // The smallest client area granted while the menu bar is attached (a real bar's items hold
  // the window this wide); 0: none.
  int MinClientWidth = 0;
  int MinClientHeight = 0;
};

struct Size {
  int Width = 0;
  int Height = 0;
  bool operator==(const Size&) const = default;
};

// The outer size the window system grants when asked for one; current is the size it has now.
using Clamp = std::function<Size(Size asked, Size current)>;
// Grants sizes within these outer limits.
Clamp SizeLimits(Size min, Size max);
// Grants no change of size at all.
Clamp RefuseResize();

// Back to the defaults (frame as above, desktop 0, 0, 1024 x 768, work area the whole desktop,
// 96 ppi, no clamp) with every
// record and scripted answer dropped. Windows that still exist keep their handles and state;
// change the frame only while no form exists, as the forms' geometry was computed with it.
void Reset();
void SetFrame(const Frame& frame);
void SetDesktop(int left, int top, int width, int height);
// The desktop less panels and task bar; until set, the whole desktop.
void SetWorkArea(int left, int top, int width, int height);
// Several monitors in this order; the desktop becomes the box around their bounds and the
// work area the primary one's (the first's where none is marked). Until set, and after Reset,
// one primary monitor showing the desktop, with the work area as set.
void SetMonitors(const std::vector<TMonitor>& monitors);
void SetScreenPpi(int ppi);
// Applies to what the program asks for (setters, SetWindowPos); an empty clamp grants everything.
void SetClamp(Clamp clamp);

// What the window system holds for one window.
struct WindowState {
  String Caption;
  TColor Color = clBtnFace;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int ClientWidth = 0, ClientHeight = 0;
  TBorderStyle BorderStyle = bsSizeable;
  TMainMenu* Menu = nullptr;
  bool Visible = false;
  bool Topmost = false;
  TWindowState State = wsNormal;
  // Where restoring puts the window, as the window system remembers it while maximised.
  int NormalLeft = 0, NormalTop = 0, NormalWidth = 0, NormalHeight = 0;
};
// Nothing for a handle that is not a live window.
std::optional<WindowState> Window(HWND window);
bool IsTopmost(HWND window);

// One sequence of what the user would notice, in order: "cursor:-11" and "cursor:0" for
// Screen->SetCursor, "process" for ProcessMessages, "message:<title>" for a message box or
// dialog, "dialog:Open" for the Open dialog.
const std::vector<std::string>& Events();

enum class MessageKind { MessageDlg, MessageBoxW };
using MessageIcon = TMessageIcon;
// A modal message; every one is answered with OK.
struct Message {
  MessageKind Kind = MessageKind::MessageDlg;
  HWND Owner = nullptr;  // MessageDlg: the main form's window
  String Title;
  String Text;
  MessageIcon Icon = MessageIcon::None;
  unsigned Flags = 0;  // MessageBoxW: its type; MessageDlg: its buttons
};
const std::vector<Message>& Messages();

struct WindowPosCall {
  HWND Window = nullptr;
  HWND InsertAfter = nullptr;
  int X = 0, Y = 0, Cx = 0, Cy = 0;
  unsigned Flags = 0;
};
const std::vector<WindowPosCall>& WindowPosCalls();

// Null strings are recorded as empty ones.
struct ShellCall {
  HWND Owner = nullptr;
  String Verb, File, Parameters, Directory;
  int Show = 0;
};
const std::vector<ShellCall>& ShellCalls();

const std::vector<HWND>& ActivateCalls();

// The Open dialog answers in the order scripted: a path confirms it, Cancel cancels. A dialog
// shown with no answer left stops the test program with a message.
inline constexpr std::nullopt_t Cancel = std::nullopt;
void ScriptOpenDialog(std::optional<String> answer);
std::size_t PendingOpenDialogAnswers();
// What the dialog was given when it was shown.
struct OpenDialogShown {
  TObject* Owner = nullptr;
  String DefaultExt;
  String Filter;
  String FileName;
};
const std::vector<OpenDialogShown>& OpenDialogs();

// Input that reaches the program only while it handles its events: each action runs in the
// next ProcessMessages, in the order queued, as the messages waiting there would. An action
// queued by one of them waits for the ProcessMessages after.
void QueueInput(std::function<void()> action);

// The user dragged the window to this outer size (or this client size); the window system has
// granted it, so no clamp applies. The position stays.
void UserResize(TForm& form, int width, int height);
void UserResizeClient(TForm& form, int clientWidth, int clientHeight);
// The user maximised the window (its frame's button, a double-click on the title): it covers
// the work area until restored, which gives back the bounds it had before.
void UserMaximize(TForm& form);
void UserRestore(TForm& form);
// A key press while the form has the focus.
void PressKey(TForm& form, std::uint16_t key, TShiftState shift = 0);
// The close button of the form's title bar; Application->Terminated() tells whether it ended
// the loop.
void PressCloseButton(TForm& form);

// A file dropped on the form, as a file manager drops one.
void DropFile(TForm& form, const String& fileName);

// The command line the program is started with: its arguments after the program's own name.
void SetArguments(const std::vector<String>& arguments);

// The timers running now (SetTimer until KillTimer), by window and id.
struct TimerRecord {
  HWND Window = nullptr;
  UINT_PTR Id = 0;
  UINT Elapse = 0;
  TIMERPROC Procedure = nullptr;
};
std::vector<TimerRecord> Timers();
// Every running timer's time has come: each procedure is called once, as the loop would.
void ElapseTimers();

// Every SetThreadExecutionState call's flags, in order.
const std::vector<EXECUTION_STATE>& ExecutionStateCalls();

}  // namespace headless
