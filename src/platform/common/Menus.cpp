// SPDX-License-Identifier: GPL-2.0-or-later
#include "../Menus.h"

#include <algorithm>
#include <array>
#include <functional>

// Packs a key and its modifiers into one number, writes such a number as text, and keeps the tree
// of menu items that is searched for it. A key above 0xFF gives 0, which the search treats as no
// shortcut. Items report changes to the menu they belong to, and that link is handed down the tree
// as items are added.
TShortCut ShortCut(std::uint16_t Key, TShiftState Shift) {
  if (Key > 0xFF) return 0;
  TShortCut result = Key;
  if (Shift & ssShift) result += scShift;
  if (Shift & ssCtrl) result += scCtrl;
  if (Shift & ssAlt) result += scAlt;
  return result;
}

namespace {
String KeyName(unsigned key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return String(1, char16_t(key));
  // The function keys F1 to F24: 0x70 gives F1 and 0x7B gives F12.
  if (key >= 0x70 && key <= 0x87) return u"F" + IntToStr(key - 0x70 + 1);
  struct Named {
    unsigned key;
    const char16_t* name;
  };
  static constexpr std::array<Named, 14> names{{{0x08, u"BkSp"},
                                                {0x09, u"Tab"},
                                                {0x0D, u"Enter"},
                                                {0x1B, u"Esc"},
                                                {0x20, u"Space"},
                                                {0x21, u"PgUp"},
                                                {0x22, u"PgDn"},
                                                {0x23, u"End"},
                                                {0x24, u"Home"},
                                                {0x25, u"Left"},
                                                {0x26, u"Up"},
                                                {0x27, u"Right"},
                                                {0x28, u"Down"},
                                                {0x2E, u"Del"}}};
  for (const Named& n : names)
    if (n.key == key) return n.name;
  return {};
}
}  // namespace

String ShortCutToText(TShortCut shortCut) {
  const String name = KeyName(shortCut & 0xFF);
  // A key without a name gives empty text, even when modifiers are set.
  if (name.empty()) return {};
  String text;
  if (shortCut & scShift) text += u"Shift+";
  if (shortCut & scCtrl) text += u"Ctrl+";
  if (shortCut & scAlt) text += u"Alt+";
  return text + name;
}

void TMenuItem::Changed() {
  // An item that is not yet in a menu changes silently.
  if (FMenu != nullptr && FMenu->OnChange) FMenu->OnChange(*this);
}

void TMenuItem::SetCaption(const String& caption) {
  FCaption = caption;
  Changed();
}
void TMenuItem::SetShortCut(TShortCut shortCut) {
  FShortCut = shortCut;
  Changed();
}
void TMenuItem::SetChecked(bool checked) {
  FChecked = checked;
  Changed();
}
void TMenuItem::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Changed();
}

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
  item->FParent = this;
  TMenuItem* added = item.get();
  FItems.push_back(std::move(item));
  // Items added below a menu's tree belong to that menu.
  std::function<void(TMenuItem*)> adopt = [&](TMenuItem* i) {
    i->FMenu = FMenu;
    for (auto& child : i->FItems) adopt(child.get());
  };
  // The whole subtree is walked because it may have been built before it was attached, when its
  // items had no menu to point to.
  adopt(added);
  return added;
}

void TMenuItem::Click() {
  if (FEnabled && OnClick) OnClick(this);
}

// The root item is never matched by FindShortCut; it carries the menu pointer that Add passes on
// to the items below.
TMainMenu::TMainMenu() : FItems(std::make_unique<TMenuItem>()) { FItems->FMenu = this; }

std::vector<TMenuItem*> TMainMenu::ShortCutItems(TShortCut shortCut) const {
  std::vector<TMenuItem*> items;
  if (shortCut == 0) return items;
  // Each item before the items below it, as the menu shows them.
  std::function<void(TMenuItem*)> collect = [&](TMenuItem* parent) {
    for (int i = 0; i < parent->Count(); ++i) {
      TMenuItem* item = parent->Items(i);
      if (item->ShortCut() == shortCut) items.push_back(item);
      collect(item);
    }
  };
  collect(FItems.get());
  return items;
}

TMenuItem* TMainMenu::FindShortCut(TShortCut shortCut) const {
  const std::vector<TMenuItem*> items = ShortCutItems(shortCut);
  const auto enabled =
      std::find_if(items.begin(), items.end(), [](TMenuItem* item) { return item->Enabled(); });
  return enabled == items.end() ? nullptr : *enabled;
}
