// SPDX-License-Identifier: GPL-2.0-or-later
// Forms over Win32 windows.
//
// Handle() is the top-level window itself: the player draws into its client area, which lies
// below the menu bar, and it keeps drawing there while the style bits and the menu change. A
// child window would have to be kept at the client size by us and would add nothing.
#include "../Forms.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "../common/Native.h"
#include "Win32.h"

namespace {

constexpr wchar_t kWindowClass[] = L"VidorraForm";

DWORD StyleFor(TBorderStyle style) {
  return (style == bsNone ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
}
constexpr DWORD kStyleBits = WS_OVERLAPPEDWINDOW | WS_POPUP;

DWORD ExStyleFor(TBorderStyle style) { return style == bsNone ? 0 : WS_EX_WINDOWEDGE; }
constexpr DWORD kExStyleBits =
    WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE;

TShiftState HeldModifiers() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

struct BrushDeleter {
  void operator()(HBRUSH brush) const { DeleteObject(brush); }
};
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter>;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HICON ProgramIcon() {
  // The program's icon is resource 1 (vidorra.rc); test programs have none.
  HICON icon = LoadIconW(Instance(), MAKEINTRESOURCEW(1));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

class Win32Window final : public NativeWindow {
 public:
  explicit Win32Window(TForm& form) : FForm(form), FBrush(CreateSolidBrush(form.Color())) {
    win32::RegisterWindowClass();
    FWindow = CreateWindowExW(ExStyleFor(bsSizeable), kWindowClass, L"", StyleFor(bsSizeable), 0, 0,
                              0, 0, nullptr, nullptr, Instance(), this);
    if (FWindow == nullptr) {
      throw Exception("Cannot create a window: " + StringToUtf8(win32::ErrorText(GetLastError())));
    }
    // The form is still being constructed while CreateWindowExW sends its first messages.
    FReady = true;
    // Files dropped from the shell arrive as WM_DROPFILES.
    DragAcceptFiles(FWindow, TRUE);
  }

  ~Win32Window() override {
    // The form's members (its menu among them) may already be gone: no message reaches it now.
    FReady = false;
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    if (FMenuBar) ::SetMenu(FWindow, nullptr);
    DestroyWindow(FWindow);
  }

  HWND Handle() const override { return FWindow; }

  void SetCaption(const String& caption) override { SetWindowTextW(FWindow, win32::Wide(caption)); }

  void SetColor(TColor color) override {
    FBrush.reset(CreateSolidBrush(static_cast<COLORREF>(color)));
    InvalidateRect(FWindow, nullptr, TRUE);
  }

  void SetBounds(int left, int top, int width, int height, int, int) override {
    // The window reports the size it really took through WM_SIZE and WM_MOVE.
    SetWindowPos(FWindow, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void SetBorderStyle(TBorderStyle style) override {
    // Styles are 32-bit values in a LONG_PTR slot.
    const auto oldStyle = static_cast<DWORD>(GetWindowLongPtrW(FWindow, GWL_STYLE));
    const auto oldExStyle = static_cast<DWORD>(GetWindowLongPtrW(FWindow, GWL_EXSTYLE));
    SetWindowLongPtrW(FWindow, GWL_STYLE,
                      static_cast<LONG_PTR>((oldStyle & ~kStyleBits) | StyleFor(style)));
    SetWindowLongPtrW(FWindow, GWL_EXSTYLE,
                      static_cast<LONG_PTR>((oldExStyle & ~kExStyleBits) | ExStyleFor(style)));
    // The same window with a new frame: the outer rectangle stays, the client area changes.
    SetWindowPos(FWindow, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void SetMenu(TMainMenu* menu) override {
    std::unique_ptr<win32::MenuBar> bar;
    if (menu != nullptr) bar = std::make_unique<win32::MenuBar>(*menu, FWindow);
    // The new bar is in place before the window reports its new client size; the old one is
    // freed once the window no longer holds it.
    std::unique_ptr<win32::MenuBar> old = std::exchange(FMenuBar, std::move(bar));
    if (!::SetMenu(FWindow, FMenuBar ? FMenuBar->Handle() : nullptr)) {
      const DWORD error = GetLastError();
      FMenuBar = std::move(old);
      throw Exception("Cannot attach the menu: " + StringToUtf8(win32::ErrorText(error)));
    }
  }

  TFrameExtents Extents(TBorderStyle style, TMainMenu* menu) const override {
    const DWORD exStyle = ExStyleFor(style);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, StyleFor(style), FALSE, exStyle);
    TFrameExtents e;
    e.Left = -frame.left;
    e.Top = -frame.top;
    e.Right = frame.right;
    e.Bottom = frame.bottom;
    if (menu != nullptr) e.MenuBar = MenuBarHeight(style, frame);
    // A sizeable window is never made smaller than the system's minimum tracking size.
    if (style == bsSizeable) {
      e.MinClientWidth = std::max(GetSystemMetrics(SM_CXMINTRACK) - e.Left - e.Right, 0);
      e.MinClientHeight =
          std::max(GetSystemMetrics(SM_CYMINTRACK) - e.Top - e.Bottom - e.MenuBar, 0);
    }
    return e;
  }

  void SetWindowState(TWindowState state) override {
    // A hidden window would be shown by ShowWindow: it takes the state when it is shown.
    if (!IsWindowVisible(FWindow)) return;
    ShowWindow(FWindow, state == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
  }

  void SetTopmost(bool topmost) override {
    SetWindowPos(FWindow, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  void Show() override {
    ShowWindow(FWindow, FForm.WindowState() == wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(FWindow);
    FormBackend::NativeShown(FForm);
  }

  // ---- Messages ----

  // The first file of the drop; the shell's drop handle is released before the form hears of it.
  void DropFile(HDROP drop) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring name(length, L'\0');
    const bool read = length > 0 && DragQueryFileW(drop, 0, name.data(), length + 1) == length;
    DragFinish(drop);
    if (read) FormBackend::NativeDropFile(FForm, win32::FromWide(name.c_str(), length));
  }

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(FWindow, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, FBrush.get());
        return 1;
      }
      case WM_SIZE:
        // SIZE_MAXIMIZED and SIZE_RESTORED; the state first, so that the size that comes with
        // it is seen as the maximised window's. A maximised window moved or resized by a call
        // stays maximised, as the system keeps it.
        if (wParam == SIZE_MAXIMIZED || wParam == SIZE_RESTORED) {
          const TWindowState state = IsZoomed(FWindow) ? wsMaximized : wsNormal;
          if (state != FForm.WindowState()) FormBackend::NativeWindowStateChanged(FForm, state);
        }
        ReportBounds();
        return 0;
      case WM_MOVE:
        ReportBounds();
        return 0;
      case WM_DROPFILES:
        DropFile(reinterpret_cast<HDROP>(wParam));
        return 0;
      case WM_CLOSE:
        // The form decides; the window is destroyed with it, later.
        FormBackend::NativeCloseRequest(FForm);
        return 0;
      case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0 && FMenuBar) {
          // The click may detach the menu and free the bar: take the item first.
          if (TMenuItem* item = FMenuBar->ItemOf(LOWORD(wParam))) item->Click();
          return 0;
        }
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        const auto key = static_cast<std::uint16_t>(wParam);
        const TShiftState shift = HeldModifiers();
        const bool isShortCut = FormBackend::ShortCutItem(FForm, key, shift) != nullptr;
        FSwallowSysChar = isShortCut && message == WM_SYSKEYDOWN;
        FormBackend::DispatchKeyDown(FForm, key, shift);
        // A shortcut is consumed; other system keys keep their default meaning (the menu's
        // Alt and F10, the window's Alt+F4 when no item claims it).
        if (isShortCut || message == WM_KEYDOWN) return 0;
        break;
      }
      case WM_SYSCHAR:
        // The character of an Alt shortcut just served would only make the menu beep.
        if (std::exchange(FSwallowSysChar, false)) return 0;
        break;
      case WM_SETCURSOR:
        if (win32::Cursor() == crHourGlass && LOWORD(lParam) == HTCLIENT) {
          ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
          return TRUE;
        }
        break;
      default:
        break;
    }
    return DefWindowProcW(FWindow, message, wParam, lParam);
  }

  bool Ready() const { return FReady; }

 private:
  int MenuBarHeight(TBorderStyle style, const RECT& frame) const {
    // While a bar is attached to this very frame, measure it: the real bar's height depends on
    // the menu font and may differ from what AdjustWindowRectEx assumes.
    if (FMenuBar && FForm.BorderStyle() == style && !IsIconic(FWindow)) {
      MENUBARINFO info{};
      info.cbSize = sizeof info;
      RECT window, client;
      if (GetWindowRect(FWindow, &window) && GetClientRect(FWindow, &client) &&
          GetMenuBarInfo(FWindow, OBJID_MENU, 0, &info) && client.bottom > 0) {
        const int measured =
            (window.bottom - window.top) - client.bottom - (frame.bottom - frame.top);
        if (measured > 0) return measured;
      }
    }
    RECT withMenu{0, 0, 0, 0};
    AdjustWindowRectEx(&withMenu, StyleFor(style), TRUE, ExStyleFor(style));
    return (withMenu.bottom - withMenu.top) - (frame.bottom - frame.top);
  }

  void ReportBounds() {
    RECT window, client;
    if (!GetWindowRect(FWindow, &window) || !GetClientRect(FWindow, &client)) return;
    if (IsIconic(FWindow)) {
      // Minimised: no client area; the bounds are those it will come back to.
      FormBackend::NativeBoundsChanged(FForm, FForm.Left(), FForm.Top(), FForm.Width(),
                                       FForm.Height(), 0, 0);
      return;
    }
    FormBackend::NativeBoundsChanged(FForm, window.left, window.top, window.right - window.left,
                                     window.bottom - window.top, client.right, client.bottom);
  }

  TForm& FForm;
  HWND FWindow = nullptr;
  Brush FBrush;
  std::unique_ptr<win32::MenuBar> FMenuBar;
  bool FReady = false;
  bool FSwallowSysChar = false;
};

void ShowError(HWND window, const char* what) {
  MessageBoxW(window, win32::Wide(Utf8ToString(what)), L"Error", MB_ICONERROR | MB_OK);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* native = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (native == nullptr || !native->Ready()) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // No exception may unwind through the system's frames.
  try {
    return native->OnMessage(message, wParam, lParam);
  } catch (const std::exception& e) {
    ShowError(window, e.what());
  } catch (...) {
    ShowError(window, "Unexpected failure");
  }
  return 0;
}

}  // namespace

void win32::RegisterWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = Instance();
    windowClass.hIcon = ProgramIcon();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) {
      throw Exception("Cannot register the window class: " +
                      StringToUtf8(win32::ErrorText(GetLastError())));
    }
    return true;
  }();
  (void)registered;
}

std::unique_ptr<NativeWindow> CreateNativeWindow(TForm& form) {
  return std::make_unique<Win32Window>(form);
}
