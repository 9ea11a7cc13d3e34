// SPDX-License-Identifier: GPL-2.0-or-later
// Main menu and menu items.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"

// Virtual-key code in the low byte, +8192 Shift, +16384 Ctrl, +32768 Alt.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(std::uint16_t Key, TShiftState Shift);
// "Ctrl+O", "F11", "Alt+F4"; empty for 0.
String ShortCutToText(TShortCut shortCut);

class TMainMenu;

class TMenuItem : public TObject {
 public:
  TMenuItem() = default;
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption);
  // A caption of "-" makes a separator.
  bool IsLine() const { return FCaption == u"-"; }

  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut shortCut);

  bool Checked() const { return FChecked; }
  void SetChecked(bool checked);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);

  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
  TMenuItem* Parent() const { return FParent; }
  // Appends a sub-item the menu then owns.
  TMenuItem* Add(std::unique_ptr<TMenuItem> item);

  // Runs OnClick when the item is enabled.
  void Click();

  TNotifyEvent OnClick;

 private:
  friend class TMainMenu;
  void Changed();

  String FCaption;
  TShortCut FShortCut = 0;
  bool FChecked = false;
  bool FEnabled = true;
  TMenuItem* FParent = nullptr;
  TMainMenu* FMenu = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

class TMainMenu : public TObject {
 public:
  TMainMenu();
  // The menu bar's items.
  TMenuItem* Items() const { return FItems.get(); }

  // Every item anywhere below the bar whose shortcut is shortCut, enabled or not, in the menu's
  // order; none for 0, the value of every item without a shortcut.
  std::vector<TMenuItem*> ShortCutItems(TShortCut shortCut) const;
  // The first enabled one of them.
  TMenuItem* FindShortCut(TShortCut shortCut) const;

  // The window that shows this menu listens here to mirror changes of items.
  std::function<void(TMenuItem& item)> OnChange;

 private:
  friend class TMenuItem;
  std::unique_ptr<TMenuItem> FItems;
};
