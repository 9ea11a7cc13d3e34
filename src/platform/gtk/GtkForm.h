// SPDX-License-Identifier: GPL-2.0-or-later
// The GTK backend's form window, for the files of the backend that need more of it than the
// registry's answers: its definition (Forms.cpp: the widget and its signals; Placement.cpp: bounds
// as requests and answers; FrameExtents.cpp: the frame wait; FullScreen.cpp), the registry
// (FormRegistry.cpp) and the application's services (Application.cpp).
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "Callbacks.h"
#include "FormRegistry.h"
#include "FullScreen.h"
#include "GtkShared.h"
#include "X11Calls.h"

namespace gtkbackend {

using Placement = x11::Placement;

// A request not answered by then was refused or changed by the window system: what it gave
// is taken as the truth.
inline constexpr guint kRequestTimeoutMs = 1000;

// Why the bounds set on a form, or the reports of its place, wait: each reason holds until the
// window manager has done what it was asked, or until a timer gives up on it.
enum class Hold : unsigned {
  // Shown, but not yet mapped by the window manager.
  Map = 1u << 0,
  // Asked to enter or leave full screen, not yet answered.
  FullScreenAnswer = 1u << 1,
  // Windowed is wanted, but the window manager still holds full screen.
  FullScreenLeft = 1u << 2,
  // Out of full screen, not yet maximised again as it was before.
  MaximizedAgain = 1u << 3,
  // Restored from maximised, not yet put back at another size.
  Restore = 1u << 4,
};

class HoldSet {
 public:
  constexpr HoldSet() = default;
  constexpr HoldSet(std::initializer_list<Hold> holds) {
    for (Hold h : holds) Add(h);
  }
  constexpr void Add(Hold h) { FBits |= static_cast<unsigned>(h); }
  constexpr void Remove(Hold h) { FBits &= ~static_cast<unsigned>(h); }
  constexpr void Set(Hold h, bool on) { on ? Add(h) : Remove(h); }
  constexpr bool Has(Hold h) const { return (FBits & static_cast<unsigned>(h)) != 0; }
  constexpr bool Any(HoldSet of) const { return (FBits & of.FBits) != 0; }

 private:
  unsigned FBits = 0;
};

class GtkForm final : public NativeWindow {
 public:
  explicit GtkForm(TForm& form);
  ~GtkForm() override;
  GtkForm(const GtkForm&) = delete;
  GtkForm& operator=(const GtkForm&) = delete;

  HWND Handle() const override { return reinterpret_cast<HWND>(FXid); }
  void SetCaption(const String& caption) override;
  void SetColor(TColor color) override;
  void SetBounds(int left, int top, int width, int height, int clientWidth,
                 int clientHeight) override;
  void SetBorderStyle(TBorderStyle style) override;
  void SetMenu(TMainMenu* menu) override;
  void SetWindowState(TWindowState state) override;
  TFrameExtents Extents(TBorderStyle style, TMainMenu* menu) const override;
  void Show() override;
  // Borderless and over its monitor, topmost is the window manager's full-screen state
  // (DecideFullScreen).
  void SetTopmost(bool topmost) override;
  // The window manager named another active window at the server's time.
  void ActiveWindowChanged(unsigned long time);

  TForm& Form() const { return FForm; }
  GtkWindow* Toplevel() const { return GTK_WINDOW(FWindow); }
  void SetCursor(GdkCursor* cursor);

 private:
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean OnProperty(GtkWidget*, GdkEventProperty* event, gpointer self);
  static gboolean OnMap(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static void OnAllocate(GtkWidget*, GdkRectangle*, gpointer self);
  static void OnSyncIdle(gpointer self);
  static void OnRequestTimeout(gpointer self);
  static void OnResendTimeout(gpointer self);
  static void OnFrameTimeout(gpointer self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void OnFlushIdle(gpointer self);
  static void OnFullScreenTimeout(gpointer self);
  static void OnBorderIdle(gpointer self);
  // Files dropped and the first showing, reported to the form (FormEvents.cpp).
  void AcceptDrops();
  void ReportShown();
  static gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                             gpointer self);
  static void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint,
                                 GtkSelectionData* data, guint, guint time, gpointer self);
  static void OnShownIdle(gpointer self);

  unsigned long ToplevelXid() const;
  TFrameExtents Frame(TBorderStyle style) const;
  int MenuHeight() const;
  void RequestFrameExtents();
  // The frame arrived, or the wait for it ran out: a deferred Show goes ahead.
  void EndFrameWait();
  void ShowNow();
  std::optional<Placement> QueryPlacement() const;
  void ExpectPlacement(const Placement& placement, bool earlierAwaited);
  void ScheduleSync();
  void Sync();
  // What holds the form now: the holds kept, and those of the full-screen state.
  HoldSet Holds() const;
  // Bounds set now wait, sent by Flush once the hold ends: the window manager has not yet mapped
  // the window, or has not yet let go of its full screen, or not yet maximised again the window
  // that was maximised before it.
  bool RequestsHeld() const {
    return Holds().Any({Hold::Map, Hold::FullScreenLeft, Hold::MaximizedAgain});
  }
  // On the way into or out of full screen the window shows places on the way, not answers: the
  // model keeps what the program set until the window manager has answered.
  bool ReportsHeld() const {
    return Holds().Any({Hold::FullScreenAnswer, Hold::FullScreenLeft, Hold::MaximizedAgain});
  }
  // Sends the bounds set last, position and size in one request. Just out of full screen, the
  // window manager may still be putting the window back: the place it shows is not the user's.
  void Flush(bool leftFullScreen = false);
  // Whether the window manager has the window maximised, as GDK was last told.
  bool Maximized() const;
  void ReportWindowState();
  // Full screen (FullScreen.cpp): where the backend decides that the program wants it, and the
  // requests that follow.
  enum class FullScreenCue { MadeTopmost, BorderBack };
  void DecideFullScreen(FullScreenCue cue);
  bool CoversItsMonitor() const;
  void EnterFullScreen();
  void LeaveFullScreen();
  // Sends what the state asks for next.
  void Perform(FullScreenState::Request request);
  // The window manager showed the window full screen or no longer.
  void FullScreenShown(bool fullScreen);
  // Answered: reports reach the model again, and windowed, the held bounds go out.
  void Settle();
  // Full screen is wanted, asked for or not yet let go of: the window manager's maximised state
  // meanwhile is its full screen's, not the user's.
  bool FullScreenInPlay() const;
  // The window manager has maximised the window again after full screen, or will not.
  void EndMaximizedWait();
  static void OnMaximizedTimeout(gpointer self);
  // Restored from maximised: reports wait until the window manager has resized the window.
  void EndRestoreWait();
  static void OnRestoreTimeout(gpointer self);

  TForm& FForm;
  GtkWidget* FWindow = nullptr;
  GtkWidget* FBox = nullptr;
  GtkWidget* FArea = nullptr;
  std::unique_ptr<GtkMenuBarMirror> FMenuBar;
  bool FMenuAttached = false;
  unsigned long FXid = 0;
  TColor FColor = clBtnFace;
  TBorderStyle FStyle = bsSizeable;
  // The placement the latest request asks for; reports wait until it arrived.
  std::optional<Placement> FExpected;
  GlibSource FRequestTimer;
  GlibSource FSyncIdle;
  // The content size last asked of GTK, and the timer that asks for it again.
  int FAskedWidth = -1;
  int FAskedHeight = -1;
  GlibSource FResendTimer;
  // While the window manager has not yet told its frame, the first Show waits for it with the
  // loop running; the timer ends the wait.
  bool FFrameAwaited = false;
  bool FShowDeferred = false;
  GlibSource FFrameTimer;
  // The bounds set last on a shown window, outer position and content size, not yet sent.
  struct Request {
    int left = 0, top = 0, width = 0, height = 0;
    bool earlierAwaited = false;
  };
  std::optional<Request> FPending;
  GlibSource FFlushIdle;
  // The window manager's full-screen state, wanted and shown; while it is wanted, the window
  // manager places the window, and while it is left, the bounds wait until it has let go or
  // the timer ends the wait for its answer.
  FullScreenState FFullScreen;
  GlibSource FFullScreenTimer;
  // The monitor it covers, as GDK numbers them (TMonitor::MonitorNum).
  int FFullScreenMonitor = 0;
  // Full screen was asked for of a maximised window. openbox drops the maximised state for its
  // full screen and gives it back only after leaving it: until then, or until the timer ends the
  // wait, the window is still the maximised one, and a request would become the bounds that
  // restoring gives back.
  bool FMaximizedBeforeFullScreen = false;
  GlibSource FMaximizedTimer;
  // The maximised window's last placement. Restoring, openbox tells the state before it puts the
  // window back, its maximised frame still on: until the window has another size, or the timer
  // ends the wait, what it shows is still the maximised window, not bounds of the user's.
  std::optional<Placement> FMaximizedPlacement;
  GlibSource FRestoreTimer;
  // A border change of a maximised window waits for the handler's end (SetBorderStyle).
  GlibSource FBorderIdle;
  // The holds kept here (Hold::Map, Hold::MaximizedAgain, Hold::Restore); full screen's are
  // FFullScreen's.
  HoldSet FHolds;
  // The first showing is told to the form once, from an idle after the map.
  bool FShownReported = false;
  GlibSource FShownIdle;
};

}  // namespace gtkbackend
