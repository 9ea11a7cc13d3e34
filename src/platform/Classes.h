// SPDX-License-Identifier: GPL-2.0-or-later
// Events, shift states and the string list.
#pragma once

#include <functional>
#include <vector>

#include "System.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Held modifiers of a key press.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

// Key is a Win32 virtual-key code.
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;

// FileName is the first file of what was dropped, as a file name (FileNameToString on Linux).
using TDropFileEvent = std::function<void(TObject* Sender, const String& FileName)>;

class TStringList : public TObject {
 public:
  void Add(const String& s);
  void Clear();
  int Count() const;
  String& operator[](int index);
  const String& operator[](int index) const;

  // Every entry followed by CR LF.
  String Text() const;
  // Splits at CR LF, lone CR and lone LF; a final break adds no empty line.
  void SetText(const String& text);

 private:
  std::vector<String> FItems;
};
