// SPDX-License-Identifier: GPL-2.0-or-later
// Internal to the Win32 backend: wide-string helpers and the native menu bar.
#pragma once

#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "../Forms.h"
#include "../Menus.h"
#include "../WinApi.h"

namespace win32 {

inline const wchar_t* Wide(const String& s) { return PWideChar(s); }
inline String FromWide(const wchar_t* text, std::size_t length) {
  return String(reinterpret_cast<const char16_t*>(text), length);
}
inline String FromWide(const wchar_t* text) { return FromWide(text, std::wcslen(text)); }

// The system's text for an error code, without its trailing line break.
String ErrorText(DWORD error);

// The form windows' class, registered once (Forms.cpp).
void RegisterWindowClass();
// The cursor the application asked for last (Application.cpp).
TCursor Cursor();

// The Win32 menu bar mirroring one TMainMenu. It is built when the menu is attached and
// destroyed when it is detached; item changes reach it through the menu's OnChange.
class MenuBar {
 public:
  MenuBar(TMainMenu& menu, HWND window);
  ~MenuBar();
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  HMENU Handle() const { return FHandle; }
  // The item behind a WM_COMMAND identifier, or nullptr.
  TMenuItem* ItemOf(UINT id) const;

 private:
  struct Entry {
    HMENU parent;
    UINT position;
  };
  void Build(HMENU parent, TMenuItem& item);
  void Update(TMenuItem& item);

  HWND FWindow;
  HMENU FHandle;
  UINT FNextId = 1;
  std::map<UINT, TMenuItem*> FItemsById;
  std::map<const TMenuItem*, Entry> FEntries;
  // Outlives nothing: the menu's OnChange holds it weakly, so a change after this bar has gone
  // does nothing.
  std::shared_ptr<MenuBar*> FSelf;
};

}  // namespace win32
