// SPDX-License-Identifier: GPL-2.0-or-later
// The native menu bar: one Win32 menu per attached TMainMenu, kept in step through OnChange.
#include "Win32.h"

namespace win32 {

namespace {
// The item's text as the menu shows it: its caption, then its shortcut after a tab.
String MenuText(const TMenuItem& item) {
  String text = item.Caption();
  const String shortCut = ShortCutToText(item.ShortCut());
  if (!shortCut.empty()) text += u"\t" + shortCut;
  return text;
}

UINT StateFlags(const TMenuItem& item) {
  return (item.Checked() ? MF_CHECKED : MF_UNCHECKED) | (item.Enabled() ? MF_ENABLED : MF_GRAYED);
}
}  // namespace

MenuBar::MenuBar(TMainMenu& menu, HWND window)
    : FWindow(window), FHandle(CreateMenu()), FSelf(std::make_shared<MenuBar*>(this)) {
  if (FHandle == nullptr) throw Exception("Cannot create the menu bar");
  TMenuItem& root = *menu.Items();
  for (int i = 0; i < root.Count(); ++i) Build(FHandle, *root.Items(i));
  std::weak_ptr<MenuBar*> self = FSelf;
  menu.OnChange = [self](TMenuItem& item) {
    if (auto bar = self.lock()) (*bar)->Update(item);
  };
}

MenuBar::~MenuBar() {
  // Not attached any more (the window detaches it first), so it is ours to free.
  DestroyMenu(FHandle);
}

void MenuBar::Build(HMENU parent, TMenuItem& item) {
  const UINT position = static_cast<UINT>(GetMenuItemCount(parent));
  FEntries[&item] = Entry{parent, position};
  if (item.IsLine()) {
    AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
    return;
  }
  const String text = MenuText(item);
  if (item.Count() > 0) {
    HMENU popup = CreatePopupMenu();
    if (popup == nullptr) throw Exception("Cannot create a menu");
    for (int i = 0; i < item.Count(); ++i) Build(popup, *item.Items(i));
    // The popup belongs to its parent from here on and is freed with it.
    AppendMenuW(parent, MF_POPUP | MF_STRING | StateFlags(item), reinterpret_cast<UINT_PTR>(popup),
                Wide(text));
    return;
  }
  const UINT id = FNextId++;
  FItemsById[id] = &item;
  AppendMenuW(parent, MF_STRING | StateFlags(item), id, Wide(text));
}

void MenuBar::Update(TMenuItem& item) {
  const auto found = FEntries.find(&item);
  if (found == FEntries.end()) return;
  const Entry& entry = found->second;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  info.fState = (item.Checked() ? MFS_CHECKED : MFS_UNCHECKED) |
                (item.Enabled() ? MFS_ENABLED : MFS_DISABLED);
  String text;
  if (item.IsLine()) {
    info.fMask |= MIIM_FTYPE;
    info.fType = MFT_SEPARATOR;
  } else {
    text = MenuText(item);
    info.fMask |= MIIM_FTYPE | MIIM_STRING;
    info.fType = MFT_STRING;
    info.dwTypeData = const_cast<wchar_t*>(Wide(text));
  }
  SetMenuItemInfoW(entry.parent, entry.position, TRUE, &info);
  // Only bar items need a redraw of the bar; a popup is drawn anew each time it opens.
  if (entry.parent == FHandle) DrawMenuBar(FWindow);
}

TMenuItem* MenuBar::ItemOf(UINT id) const {
  const auto found = FItemsById.find(id);
  return found == FItemsById.end() ? nullptr : found->second;
}

}  // namespace win32
