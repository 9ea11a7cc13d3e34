// SPDX-License-Identifier: GPL-2.0-or-later
// The form model shared by every backend: geometry arithmetic, shortcuts, lifecycle.
#include "../Forms.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../System.h"
#include "Native.h"

namespace {
TScreen TheScreen;
TApplication TheApplication;

// Scales like the Win32 MulDiv: rounded to nearest, halves away from zero.
int ScaleRounded(int number, int numerator, int denominator) {
  // The 64-bit product cannot overflow. Division drops the fraction, so half the denominator is
  // first added away from zero: 5 * 3 / 2 becomes (15 + 1) / 2 = 8, and -5 gives -8. The
  // denominator must be positive.
  long long product = static_cast<long long>(number) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}
}  // namespace

TScreen* Screen = &TheScreen;
TApplication* Application = &TheApplication;

// The difference between outer and client size. The menu bar counts as frame, in the height only.
struct TForm::Frame {
  TFrameExtents e;
  int Horizontal() const { return e.Left + e.Right; }
  int Vertical() const { return e.Top + e.Bottom + e.MenuBar; }
};

// The native window must exist before the body runs, because SetClientSize asks it for the frame
// extents.
TForm::TForm() : FNative(CreateNativeWindow(*this)) { SetClientSize(320, 240); }

TForm::~TForm() = default;

HWND TForm::Handle() const { return FNative->Handle(); }

// Asked afresh each time, so a new border style or menu counts as soon as its field is set.
TForm::Frame TForm::CurrentFrame() const { return Frame{FNative->Extents(FBorderStyle, FMenu)}; }

int TForm::MinClientWidth() const { return CurrentFrame().e.MinClientWidth; }
int TForm::MinClientHeight() const { return CurrentFrame().e.MinClientHeight; }

void TForm::SetCaption(const String& caption) {
  FCaption = caption;
  FNative->SetCaption(caption);
}

void TForm::SetColor(TColor color) {
  FColor = color;
  FNative->SetColor(color);
}

void TForm::ClientSizeMaybeChanged(int oldWidth, int oldHeight) {
  if ((FClientWidth != oldWidth || FClientHeight != oldHeight) && OnResize) OnResize(this);
}

// Every size or position the form itself sets ends up here. The outer size is held between the
// bare frame and MaxFormExtent, and the client size is what remains. The fields are filled before
// the native call because the window system may answer during it through NativeBoundsChanged,
// which overwrites them; comparing with the asked size afterwards keeps OnResize from firing twice
// for one change.
void TForm::ApplyBounds(int left, int top, int width, int height) {
  const Frame f = CurrentFrame();
  const int oldW = FClientWidth, oldH = FClientHeight;
  FLeft = left;
  FTop = top;
  FWidth = std::clamp(width, f.Horizontal(), MaxFormExtent);
  FHeight = std::clamp(height, f.Vertical(), MaxFormExtent);
  FClientWidth = FWidth - f.Horizontal();
  FClientHeight = FHeight - f.Vertical();
  const int askedW = FClientWidth, askedH = FClientHeight;
  FNative->SetBounds(FLeft, FTop, FWidth, FHeight, FClientWidth, FClientHeight);
  // A window system that granted another size has reported it already, OnResize included.
  if (FClientWidth == askedW && FClientHeight == askedH) ClientSizeMaybeChanged(oldW, oldH);
}

void TForm::SetLeft(int left) { ApplyBounds(left, FTop, FWidth, FHeight); }
void TForm::SetTop(int top) { ApplyBounds(FLeft, top, FWidth, FHeight); }
void TForm::SetWidth(int width) {
  // Records that the outer size was chosen last, so NativeFrameChanged keeps that one and lets the
  // client area give way. Moving the form leaves the flag alone.
  FClientSizeSetLast = false;
  ApplyBounds(FLeft, FTop, width, FHeight);
}
void TForm::SetHeight(int height) {
  FClientSizeSetLast = false;
  ApplyBounds(FLeft, FTop, FWidth, height);
}
void TForm::SetBounds(int left, int top, int width, int height) {
  FClientSizeSetLast = false;
  ApplyBounds(left, top, width, height);
}

// Turns a client size into an outer one, from which ApplyBounds takes the frame off again: 300
// wide in a frame of 16 gives 316 outside. Negative sizes count as 0.
void TForm::SetClientSize(int width, int height) {
  FClientSizeSetLast = true;
  const Frame f = CurrentFrame();
  // Held within the outer limit first, so no size a caller passes can overflow with the frame.
  ApplyBounds(FLeft, FTop, std::clamp(width, 0, MaxFormExtent - f.Horizontal()) + f.Horizontal(),
              std::clamp(height, 0, MaxFormExtent - f.Vertical()) + f.Vertical());
}

void TForm::SetClientWidth(int width) { SetClientSize(width, FClientHeight); }
void TForm::SetClientHeight(int height) { SetClientSize(FClientWidth, height); }

void TForm::SetBorderStyle(TBorderStyle style) {
  if (style == FBorderStyle) return;
  FBorderStyle = style;
  FNative->SetBorderStyle(style);
  // FBorderStyle is already the new one, so the new frame is used. The outer size is kept and the
  // client area absorbs the difference, which can raise OnResize.
  ApplyBounds(FLeft, FTop, FWidth, FHeight);
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == FMenu) return;
  FMenu = menu;
  FNative->SetMenu(menu);
  // As with the border style, the outer size stays: attaching a menu bar 20 high takes 20 off the
  // client height.
  ApplyBounds(FLeft, FTop, FWidth, FHeight);
}

void TForm::SetPosition(TPosition position) { FPosition = position; }

void TForm::SetWindowState(TWindowState state) {
  if (state == FWindowState) return;
  FWindowState = state;
  FNative->SetWindowState(state);
}

namespace {
// A form shown centred on the desktop: on the primary monitor where the desktop's centre would
// put it across monitors or under a panel.
TMonitorRect DesktopCentred(int width, int height) {
  const std::vector<TMonitor> monitors = Screen->MonitorList();
  // An empty rectangle lies on no monitor: the primary one.
  return CentreOnMonitors(width, height,
                          TMonitorRect{Screen->DesktopLeft(), Screen->DesktopTop(),
                                       Screen->DesktopWidth(), Screen->DesktopHeight()},
                          monitors, MonitorIndexOfRect(monitors, TMonitorRect{}));
}
}  // namespace

void TForm::Show() {
  if (FPosition == poDesktopCenter) {
    const TMonitorRect place = DesktopCentred(FWidth, FHeight);
    ApplyBounds(place.Left, place.Top, FWidth, FHeight);
  }
  FVisible = true;
  FNative->Show();
}

void TForm::NativeShown() {
  if (FShown || FDestroyed) return;
  FShown = true;
  if (OnShow) OnShow(this);
}

void TForm::NativeDropFile(const String& fileName) {
  if (!FDestroyed && OnDropFile) OnDropFile(this, fileName);
}

void TForm::Close() {
  // Closing the main form ends the program's loop; for another form the call does nothing.
  if (Application->MainForm() == this) Application->Terminate();
}

// Scales the client size from the form's own resolution to the screen's before OnCreate, so the
// handler sees the final size: 320 at 96 becomes 480 at 144. Storing the screen's value keeps a
// second call from scaling again.
void TForm::AfterConstruction() {
  const int screenPpi = Screen->PixelsPerInch();
  if (screenPpi > 0 && FPixelsPerInch > 0 && screenPpi != FPixelsPerInch) {
    SetClientSize(ScaleRounded(FClientWidth, screenPpi, FPixelsPerInch),
                  ScaleRounded(FClientHeight, screenPpi, FPixelsPerInch));
    FPixelsPerInch = screenPpi;
  }
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
  if (FDestroyed) return;
  // Set before the handler runs, so OnDestroy fires once even if the handler leads back here.
  FDestroyed = true;
  if (OnDestroy) OnDestroy(this);
}

void TForm::DispatchKeyDown(std::uint16_t key, TShiftState shift) {
  if (TMenuItem* item = FormBackend::ShortCutItem(*this, key, shift)) {
    item->Click();
    return;
  }
  if (OnKeyDown) {
    std::uint16_t k = key;
    OnKeyDown(this, k, shift);
  }
}

// Takes over what the window system reports without calling SetBounds, so a report cannot set off
// another request.
void TForm::NativeBoundsChanged(int left, int top, int width, int height, int clientWidth,
                                int clientHeight) {
  const int oldW = FClientWidth, oldH = FClientHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  FClientWidth = clientWidth;
  FClientHeight = clientHeight;
  ClientSizeMaybeChanged(oldW, oldH);
}

void TForm::NativeFrameChanged() {
  const Frame f = CurrentFrame();
  int width = FWidth, height = FHeight;
  if (FClientSizeSetLast) {
    width = FClientWidth + f.Horizontal();
    height = FClientHeight + f.Vertical();
  }
  int left = FLeft, top = FTop;
  if (FVisible && FPosition == poDesktopCenter) {
    const TMonitorRect place = DesktopCentred(width, height);
    left = place.Left;
    top = place.Top;
  }
  ApplyBounds(left, top, width, height);
}

void TScreen::SetCursor(TCursor cursor) {
  FCursor = cursor;
  native::SetCursor(cursor);
}

namespace {
struct DesktopArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
// The desktop or the work area, as the backend's getter gives it.
DesktopArea QueryArea(void (*get)(int&, int&, int&, int&)) {
  DesktopArea d;
  get(d.Left, d.Top, d.Width, d.Height);
  return d;
}
}  // namespace

int TScreen::DesktopLeft() const { return QueryArea(native::Desktop).Left; }
int TScreen::DesktopTop() const { return QueryArea(native::Desktop).Top; }
int TScreen::DesktopWidth() const { return QueryArea(native::Desktop).Width; }
int TScreen::DesktopHeight() const { return QueryArea(native::Desktop).Height; }
int TScreen::WorkAreaLeft() const { return QueryArea(native::WorkArea).Left; }
int TScreen::WorkAreaTop() const { return QueryArea(native::WorkArea).Top; }
int TScreen::WorkAreaWidth() const { return QueryArea(native::WorkArea).Width; }
int TScreen::WorkAreaHeight() const { return QueryArea(native::WorkArea).Height; }
int TScreen::PixelsPerInch() const { return native::ScreenPixelsPerInch(); }

std::vector<TMonitor> TScreen::MonitorList() const {
  std::vector<TMonitor> monitors = native::Monitors();
  if (monitors.empty()) {
    // A window system that lists no monitor still has its desktop: one monitor showing it all.
    TMonitor whole;
    whole.Primary = true;
    whole.BoundsRect = TMonitorRect{DesktopLeft(), DesktopTop(), DesktopWidth(), DesktopHeight()};
    whole.WorkareaRect =
        TMonitorRect{WorkAreaLeft(), WorkAreaTop(), WorkAreaWidth(), WorkAreaHeight()};
    monitors.push_back(whole);
  }
  for (std::size_t i = 0; i < monitors.size(); ++i) monitors[i].MonitorNum = static_cast<int>(i);
  return monitors;
}

int TScreen::MonitorCount() const { return static_cast<int>(MonitorList().size()); }

TMonitor TScreen::Monitors(int index) const {
  const std::vector<TMonitor> monitors = MonitorList();
  if (index < 0 || index >= static_cast<int>(monitors.size()))
    throw Exception("no monitor " + std::to_string(index));
  return monitors[static_cast<std::size_t>(index)];
}

namespace {
long long Overlap(const TMonitorRect& a, const TMonitorRect& b) {
  const long long left = std::max<long long>(a.Left, b.Left);
  const long long top = std::max<long long>(a.Top, b.Top);
  const long long right = std::min<long long>(static_cast<long long>(a.Left) + a.Width,
                                              static_cast<long long>(b.Left) + b.Width);
  const long long bottom = std::min<long long>(static_cast<long long>(a.Top) + a.Height,
                                               static_cast<long long>(b.Top) + b.Height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}
}  // namespace

int MonitorIndexOfRect(const std::vector<TMonitor>& monitors, const TMonitorRect& rect) {
  if (monitors.empty()) return -1;
  int best = -1;
  long long bestArea = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // The first of equals: ties go to the monitor listed first.
    const long long area = Overlap(monitors[i].BoundsRect, rect);
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  if (best >= 0) return best;
  const auto primary =
      std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; });
  return primary == monitors.end() ? 0 : static_cast<int>(primary - monitors.begin());
}

TMonitorRect CentredIn(const TMonitorRect& area, int width, int height) {
  const auto centred = [](int start, int extent, int size) {
    return static_cast<int>(start + (static_cast<long long>(extent) - size) / 2);
  };
  return TMonitorRect{centred(area.Left, area.Width, width), centred(area.Top, area.Height, height),
                      width, height};
}

namespace {
bool Inside(const TMonitorRect& inner, const TMonitorRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top &&
         static_cast<long long>(inner.Left) + inner.Width <=
             static_cast<long long>(outer.Left) + outer.Width &&
         static_cast<long long>(inner.Top) + inner.Height <=
             static_cast<long long>(outer.Top) + outer.Height;
}
}  // namespace

TMonitorRect CentreOnMonitors(int width, int height, const TMonitorRect& desktop,
                              const std::vector<TMonitor>& monitors, int monitor) {
  const TMonitorRect centred = CentredIn(desktop, width, height);
  if (monitor < 0 || monitor >= static_cast<int>(monitors.size())) return centred;
  if (std::any_of(monitors.begin(), monitors.end(),
                  [&](const TMonitor& m) { return Inside(centred, m.WorkareaRect); }))
    return centred;
  return CentredIn(monitors[static_cast<std::size_t>(monitor)].WorkareaRect, width, height);
}

TMonitor TForm::Monitor() const {
  const std::vector<TMonitor> monitors = Screen->MonitorList();
  return monitors[static_cast<std::size_t>(
      MonitorIndexOfRect(monitors, TMonitorRect{FLeft, FTop, FWidth, FHeight}))];
}

void TApplication::Initialize() { native::Initialize(); }

void TApplication::SetTitle(const String& title) {
  FTitle = title;
  native::SetTitle(title);
}

String TApplication::ExeName() const { return native::ExeName(); }

void TApplication::Adopt(std::unique_ptr<TForm> form) { FForms.push_back(std::move(form)); }

void TApplication::Run() {
  // If Terminate came first, for instance from an OnCreate handler, the main form is never shown
  // and the forms are destroyed straight away.
  if (TForm* main = MainForm(); main != nullptr && !FTerminated) {
    main->Show();
    native::RunLoop();
  }
  DestroyForms();
}

void TApplication::ProcessMessages() { native::ProcessMessages(); }

void TApplication::DestroyForms() {
  // Every OnDestroy runs before the first form is deleted, so a handler can still use the other
  // forms.
  for (auto& form : FForms) form->BeforeDestruction();
  // Newest first, like owned components.
  while (!FForms.empty()) FForms.pop_back();
  // Cleared so that a later Run is not turned away by this one's end.
  FTerminated = false;
}

void TApplication::Terminate() {
  // The flag also covers a call made before Run, which checks it before showing the main form.
  FTerminated = true;
  native::Quit();
}
