// SPDX-License-Identifier: GPL-2.0-or-later
// What each backend implements beneath the shared form model. Internal to the layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../Dialogs.h"
#include "../Forms.h"
#include "../WinTypes.h"
#include "OsServices.h"

// Sizes the window system adds around the client area.
struct TFrameExtents {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // the frame for the current border style
  int MenuBar = 0;                               // the menu bar's height while attached
  // The smallest client area the window system grants (a menu bar's items, a frame's buttons).
  int MinClientWidth = 0, MinClientHeight = 0;
};

// One native top-level window. It reports back through the form's Native* members.
// None of these calls may replace the native window behind Handle().
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual HWND Handle() const = 0;
  virtual void SetCaption(const String& caption) = 0;
  virtual void SetColor(TColor color) = 0;
  // Outer bounds, frame included, and the client size they leave.
  virtual void SetBounds(int left, int top, int width, int height, int clientWidth,
                         int clientHeight) = 0;
  virtual void SetBorderStyle(TBorderStyle style) = 0;
  // nullptr detaches the menu bar.
  virtual void SetMenu(TMainMenu* menu) = 0;
  virtual void SetWindowState(TWindowState state) = 0;
  // Extents for style with or without a menu bar of menu (nullptr: none).
  virtual TFrameExtents Extents(TBorderStyle style, TMainMenu* menu) const = 0;
  virtual void Show() = 0;
  // Kept above the other windows (SetWindowPos's HWND_TOPMOST), or no longer (HWND_NOTOPMOST).
  virtual void SetTopmost(bool topmost) = 0;
};

// How MessageDlg shows each type, the same on every backend: its title and its icon.
enum class TMessageIcon { None, Error, Question, Warning, Information };
struct TMessageLook {
  String Title;
  TMessageIcon Icon = TMessageIcon::None;
};
TMessageLook MessageLook(TMsgDlgType type);
// The icon of a message box's type (its MB_ICON* bits), and the MB_ICON* bits of an icon: one
// table for every backend.
TMessageIcon MessageBoxIcon(UINT type);
UINT MessageBoxIconBits(TMessageIcon icon);

// The form's members that only the layer and its backends call: the window system's reports in,
// the native window out. The program has none of them.
struct FormBackend {
  // The enabled item of the form's menu that the key is a shortcut of: the one DispatchKeyDown
  // clicks. nullptr without a menu or such an item.
  static TMenuItem* ShortCutItem(const TForm& form, std::uint16_t key, TShiftState shift) {
    return form.Menu() != nullptr ? form.Menu()->FindShortCut(ShortCut(key, shift)) : nullptr;
  }
  static void DispatchKeyDown(TForm& form, std::uint16_t key, TShiftState shift) {
    form.DispatchKeyDown(key, shift);
  }
  static void NativeBoundsChanged(TForm& form, int left, int top, int width, int height,
                                  int clientWidth, int clientHeight) {
    form.NativeBoundsChanged(left, top, width, height, clientWidth, clientHeight);
  }
  static void NativeFrameChanged(TForm& form) { form.NativeFrameChanged(); }
  static void NativeWindowStateChanged(TForm& form, TWindowState state) {
    form.NativeWindowStateChanged(state);
  }
  static void NativeCloseRequest(TForm& form) { form.NativeCloseRequest(); }
  static void NativeShown(TForm& form) { form.NativeShown(); }
  static void NativeDropFile(TForm& form, const String& fileName) { form.NativeDropFile(fileName); }
  static void BeforeDestruction(TForm& form) { form.BeforeDestruction(); }
  static NativeWindow& Native(const TForm& form) { return form.Native(); }
};

// The layer's one channel for a problem: a call the backend cannot honour fails loudly, the same
// way on every backend. A member of the layer throws Exception, which carries the whole message
// and is reported where it is caught (the program's handlers, the barriers of the window
// system's callbacks); nothing is printed before such a throw. A Win32-shaped service returns
// that service's failure value after naming the reason here, and a warning (a window manager
// that does not answer) is named here too: on standard error, as "vidorra: " and the problem.
void ReportLayerProblem(const std::string& problem);
// MessageDlg offers the OK button alone; anything else is refused.
void RequireOkButton(TMsgDlgButtons buttons);
// Whether a message box of this type can be shown by a backend that draws its own: the OK
// button, with no icon or one of the layer's.
bool MessageBoxTypeOffered(UINT type);

// Defined by the backend that is linked.
std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form);

// The backend's application services.
namespace native {
void Initialize();
void SetTitle(const String& title);
// Runs the loop until Quit; returns at once if Quit came first.
void RunLoop();
void Quit();
void ProcessMessages();
void SetCursor(TCursor cursor);
void Desktop(int& left, int& top, int& width, int& height);
void WorkArea(int& left, int& top, int& width, int& height);
int ScreenPixelsPerInch();
// The monitors in the window system's order, bounds and work areas in the desktop's logical
// pixels; MonitorNum is left to the layer. Empty only where the window system lists none.
std::vector<TMonitor> Monitors();
}  // namespace native
