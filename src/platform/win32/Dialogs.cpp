// SPDX-License-Identifier: GPL-2.0-or-later
// The open-file dialog and the message dialog over the common dialogs and message boxes.
#include "../Dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "../Forms.h"
#include "../common/Native.h"
#include "Win32.h"
// After <windows.h>, which it needs.
#include <commdlg.h>

namespace {
// The window a dialog is modal to: the owner form's, else the application's main window.
HWND OwnerWindow(TObject* owner) {
  if (auto* form = dynamic_cast<TForm*>(owner)) return form->Handle();
  if (TForm* main = Application->MainForm()) return main->Handle();
  return nullptr;
}

// Pairs of NUL-terminated strings, closed by one more NUL.
std::wstring NativeFilter(const String& filter) {
  std::wstring result;
  for (const auto& [description, pattern] : ParseFilter(filter)) {
    result.append(win32::Wide(description), description.size());
    result.push_back(L'\0');
    result.append(win32::Wide(pattern), pattern.size());
    result.push_back(L'\0');
  }
  result.push_back(L'\0');
  return result;
}
}  // namespace

bool TOpenDialog::Execute() {
  // Room for the longest path Windows accepts.
  std::vector<wchar_t> name(32768, L'\0');
  const std::size_t initial = std::min(FFileName.size(), name.size() - 1);
  std::copy_n(win32::Wide(FFileName), initial, name.begin());

  const std::wstring filter = NativeFilter(FFilter);
  String defaultExt = FDefaultExt;
  if (!defaultExt.empty() && defaultExt.front() == u'.') defaultExt.erase(0, 1);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = OwnerWindow(FOwner);
  dialog.lpstrFilter = FFilter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrDefExt = defaultExt.empty() ? nullptr : win32::Wide(defaultExt);
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) {
    // Cancelling gives no error code; anything else is a dialog that could not be shown.
    if (const DWORD error = CommDlgExtendedError(); error != 0) {
      throw Exception("The Open dialog failed (error " + std::to_string(error) + ")");
    }
    return false;
  }
  FFileName = win32::FromWide(name.data());
  return true;
}

int MessageDlg(const String& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  RequireOkButton(buttons);
  const TMessageLook look = MessageLook(type);
  const UINT icon = MessageBoxIconBits(look.Icon);
  MessageBoxW(OwnerWindow(nullptr), win32::Wide(message), win32::Wide(look.Title), icon | MB_OK);
  return mrOk;
}

// The program's MessageBoxW (see WinApi.h) is user32's own on this backend. Last in the file, as
// the name means user32's from here on.
#undef MessageBoxW
int VidorraMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return ::MessageBoxW(owner, text, caption, type);
}
