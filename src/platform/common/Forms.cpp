// The form model shared by every backend: geometry arithmetic, shortcuts, lifecycle.
#include "../Forms.h"

#include <algorithm>
#include <cstdlib>

#include "../Native.h"

namespace {
TScreen TheScreen;
TApplication TheApplication;

// Scales like the Win32 MulDiv: rounded to nearest, halves away from zero.
int ScaleRounded(int number, int numerator, int denominator) {
  long long product = static_cast<long long>(number) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}
}  // namespace

TScreen* Screen = &TheScreen;
TApplication* Application = &TheApplication;

struct TForm::Frame {
  TFrameExtents e;
  int Horizontal() const { return e.Left + e.Right; }
  int Vertical() const { return e.Top + e.Bottom + e.MenuBar; }
};

TForm::TForm() : FNative(CreateNativeWindow(*this)) {
  SetClientSize(320, 240);
}

TForm::~TForm() = default;

HWND TForm::Handle() const { return FNative->Handle(); }

TForm::Frame TForm::CurrentFrame() const { return Frame{FNative->Extents(FBorderStyle, FMenu)}; }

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
void TForm::SetWidth(int width) { ApplyBounds(FLeft, FTop, width, FHeight); }
void TForm::SetHeight(int height) { ApplyBounds(FLeft, FTop, FWidth, height); }
void TForm::SetBounds(int left, int top, int width, int height) {
  ApplyBounds(left, top, width, height);
}

void TForm::SetClientSize(int width, int height) {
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
  ApplyBounds(FLeft, FTop, FWidth, FHeight);
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == FMenu) return;
  FMenu = menu;
  FNative->SetMenu(menu);
  ApplyBounds(FLeft, FTop, FWidth, FHeight);
}

void TForm::SetPosition(TPosition position) { FPosition = position; }

void TForm::Show() {
  if (FPosition == poDesktopCenter) {
    ApplyBounds(Screen->DesktopLeft() + (Screen->DesktopWidth() - FWidth) / 2,
                Screen->DesktopTop() + (Screen->DesktopHeight() - FHeight) / 2, FWidth, FHeight);
  }
  FVisible = true;
  FNative->Show();
}

void TForm::Close() {
  if (Application->MainForm() == this) Application->Terminate();
}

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
  FDestroyed = true;
  if (OnDestroy) OnDestroy(this);
}

void TForm::DispatchKeyDown(std::uint16_t key, TShiftState shift) {
  if (FMenu != nullptr) {
    if (TMenuItem* item = FMenu->FindShortCut(::ShortCut(key, shift))) {
      item->Click();
      return;
    }
  }
  if (OnKeyDown) {
    std::uint16_t k = key;
    OnKeyDown(this, k, shift);
  }
}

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

void TScreen::SetCursor(TCursor cursor) {
  FCursor = cursor;
  native::SetCursor(cursor);
}

int TScreen::DesktopLeft() const {
  int l, t, w, h;
  native::Desktop(l, t, w, h);
  return l;
}
int TScreen::DesktopTop() const {
  int l, t, w, h;
  native::Desktop(l, t, w, h);
  return t;
}
int TScreen::DesktopWidth() const {
  int l, t, w, h;
  native::Desktop(l, t, w, h);
  return w;
}
int TScreen::DesktopHeight() const {
  int l, t, w, h;
  native::Desktop(l, t, w, h);
  return h;
}
namespace {
// One of the four values a native getter of a rectangle gives.
int RectPart(void (*get)(int&, int&, int&, int&), int index) {
  int part[4] = {};
  get(part[0], part[1], part[2], part[3]);
  return part[index];
}
}  // namespace

int TScreen::WorkAreaLeft() const { return RectPart(native::WorkArea, 0); }
int TScreen::WorkAreaTop() const { return RectPart(native::WorkArea, 1); }
int TScreen::WorkAreaWidth() const { return RectPart(native::WorkArea, 2); }
int TScreen::WorkAreaHeight() const { return RectPart(native::WorkArea, 3); }
int TScreen::PixelsPerInch() const { return native::ScreenPixelsPerInch(); }

void TApplication::Initialize() { native::Initialize(); }

void TApplication::SetTitle(const String& title) {
  FTitle = title;
  native::SetTitle(title);
}

String TApplication::ExeName() const { return native::ExeName(); }

void TApplication::Adopt(std::unique_ptr<TForm> form) { FForms.push_back(std::move(form)); }

void TApplication::Run() {
  if (TForm* main = MainForm(); main != nullptr && !FTerminated) {
    main->Show();
    native::RunLoop();
  }
  DestroyForms();
}

void TApplication::ProcessMessages() { native::ProcessMessages(); }

void TApplication::DestroyForms() {
  for (auto& form : FForms) form->BeforeDestruction();
  // Newest first, like owned components.
  while (!FForms.empty()) FForms.pop_back();
  FTerminated = false;
}

void TApplication::Terminate() {
  FTerminated = true;
  native::Quit();
}
