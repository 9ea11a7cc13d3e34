// SPDX-License-Identifier: GPL-2.0-or-later
// Forms, the screen and the application object.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "Menus.h"
#include "WinTypes.h"

enum TBorderStyle { bsNone, bsSizeable };
enum TPosition { poDesigned, poDesktopCenter };
// Maximised by the user (the frame's button, a double-click on the title) or by the program.
enum TWindowState { wsNormal, wsMaximized };

class NativeWindow;

// A rectangle in the desktop's logical pixels.
struct TMonitorRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TMonitorRect&) const = default;
};
// One monitor of the virtual screen.
struct TMonitor {
  int MonitorNum = 0;  // its index in Screen's list
  bool Primary = false;
  TMonitorRect BoundsRect;
  TMonitorRect WorkareaRect;  // less the panels and task bar on it
};

// The index of the monitor that holds the largest part of rect; the primary one (the first
// where none is marked) when none holds any of it; -1 for no monitors.
int MonitorIndexOfRect(const std::vector<TMonitor>& monitors, const TMonitorRect& rect);

// A rectangle of width x height centred in area: half of what the area has over it (rounded
// toward zero) on its left and top; a negative half where it is the larger.
TMonitorRect CentredIn(const TMonitorRect& area, int width, int height);

// Where a window of width x height goes that is to be centred on the desktop: there, where
// that lies wholly inside one monitor's work area (one monitor with no panel in the way always
// gives it); otherwise centred on the work area of monitors[monitor], so wholly inside wherever
// it fits. An index outside the list takes the desktop's centre.
TMonitorRect CentreOnMonitors(int width, int height, const TMonitorRect& desktop,
                              const std::vector<TMonitor>& monitors, int monitor);

// The largest outer width or height a form takes, as window systems hold sizes in 16 bits
// (X11) or clamp them (Win32); a larger request is held at it.
constexpr int MaxFormExtent = 32767;

// A top-level window. Left/Top/Width/Height are the outer bounds, frame included;
// ClientWidth/ClientHeight the area below the menu bar that a player draws into.
// Setters take effect in the model at once and are passed to the window system.
class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // The native window of the client area; the same for the form's whole life.
  HWND Handle() const;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption);

  TColor Color() const { return FColor; }
  void SetColor(TColor color);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);

  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  // The smallest client area the window system grants in the current border style and menu;
  // it holds a smaller request at this size.
  int MinClientWidth() const;
  int MinClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);

  // Changing it keeps the outer bounds; the client area takes up the difference.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle style);

  // Detaching keeps the outer bounds; the client area grows by the menu bar.
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* menu);

  // The monitor that holds the largest part of the window; the primary one when none does.
  TMonitor Monitor() const;

  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position);

  // While maximised the window system places the window; restoring gives back the bounds from
  // before. Full screen entered from a maximised window keeps the state.
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState state);

  // The density the definition was laid out at; sizes are scaled to the screen's when loaded.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int ppi) { FPixelsPerInch = ppi; }

  bool Visible() const { return FVisible; }
  void Show();

  // Ends the event loop; the form is destroyed after the running handler has returned.
  void Close();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnResize;
  TKeyEvent OnKeyDown;
  // Once the window is on the screen and placed, after the first Show.
  TNotifyEvent OnShow;
  // A file dragged from elsewhere (a file manager) and dropped on the window. Anything that is
  // not a local file (an address of another kind) is refused by the window system and never
  // reaches the form.
  TDropFileEvent OnDropFile;

 private:
  // What the window system reports, and the native window: only the layer and its backends
  // reach these (common/Native.h), never the program.
  friend struct FormBackend;
  friend class TApplication;

  // Scales the definition to the screen's density and runs OnCreate.
  void AfterConstruction();
  // Runs OnDestroy once; the application calls it before freeing the form.
  void BeforeDestruction();
  // A key press from the window system: a matching menu shortcut clicks its item while the
  // menu is attached; every other press reaches OnKeyDown.
  void DispatchKeyDown(std::uint16_t key, TShiftState shift);
  // The window system moved or resized the window (user or window manager).
  void NativeBoundsChanged(int left, int top, int width, int height, int clientWidth,
                           int clientHeight);
  // The window system told its frame only now: the size set last (client or outer) stays, and
  // a form shown centred on the desktop is centred again.
  void NativeFrameChanged();
  // The window system maximised or restored the window (user or window manager); the bounds
  // that go with it are reported apart.
  void NativeWindowStateChanged(TWindowState state) { FWindowState = state; }
  // The window system asks to close the window (its close button).
  void NativeCloseRequest() { Close(); }
  // The window system shows the window for the first time, placed.
  void NativeShown();
  // A local file was dropped on the window.
  void NativeDropFile(const String& fileName);
  NativeWindow& Native() const { return *FNative; }

  struct Frame;
  Frame CurrentFrame() const;
  void ApplyBounds(int left, int top, int width, int height);
  void SetClientSize(int width, int height);
  void ClientSizeMaybeChanged(int oldWidth, int oldHeight);

  std::unique_ptr<NativeWindow> FNative;
  String FCaption;
  TColor FColor = clBtnFace;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  int FClientWidth = 0, FClientHeight = 0;
  TBorderStyle FBorderStyle = bsSizeable;
  TMainMenu* FMenu = nullptr;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  int FPixelsPerInch = 96;
  bool FVisible = false;
  bool FDestroyed = false;
  bool FShown = false;
  // Whether the size was set last as a client size rather than as outer bounds.
  bool FClientSizeSetLast = true;
};

enum TCursor { crDefault = 0, crHourGlass = -11 };

class TScreen : public TObject {
 public:
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);

  // The virtual screen spanning all monitors.
  int DesktopLeft() const;
  int DesktopTop() const;
  int DesktopWidth() const;
  int DesktopHeight() const;
  // The primary monitor's desktop less the panels and task bar.
  int WorkAreaLeft() const;
  int WorkAreaTop() const;
  int WorkAreaWidth() const;
  int WorkAreaHeight() const;
  int PixelsPerInch() const;
  // The monitors, as the window system lists them now; always at least one. An index outside
  // [0, MonitorCount()) throws Exception.
  int MonitorCount() const;
  TMonitor Monitors(int index) const;
  std::vector<TMonitor> MonitorList() const;

 private:
  TCursor FCursor = crDefault;
};

extern TScreen* Screen;

class TApplication : public TObject {
 public:
  void Initialize();
  bool MainFormOnTaskbar() const { return FMainFormOnTaskbar; }
  void SetMainFormOnTaskbar(bool value) { FMainFormOnTaskbar = value; }
  const String& Title() const { return FTitle; }
  void SetTitle(const String& title);
  // The full path of the running executable.
  String ExeName() const;

  // Creates a form, loads its definition and runs its OnCreate. The first form is the main one.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    Adopt(std::move(form));
    reference->AfterConstruction();
  }
  TForm* MainForm() const { return FForms.empty() ? nullptr : FForms.front().get(); }

  // Shows the main form and runs the event loop until it is closed; then destroys the forms.
  void Run();
  // Handles the window messages that are waiting, then returns.
  void ProcessMessages();
  // Runs every form's OnDestroy, then frees them.
  void DestroyForms();
  // Asks the loop to end once the running handler has returned.
  void Terminate();
  bool Terminated() const { return FTerminated; }

 private:
  void Adopt(std::unique_ptr<TForm> form);
  std::vector<std::unique_ptr<TForm>> FForms;
  String FTitle;
  bool FMainFormOnTaskbar = false;
  bool FTerminated = false;
};

extern TApplication* Application;
