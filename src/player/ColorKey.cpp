// SPDX-License-Identifier: GPL-2.0-or-later
// The colour key the play run is given: the window's colour, which the player draws over.
#include "ColorKey.h"

#include <cstdint>

String ColorToKey(TColor color) {
  static constexpr char16_t Digits[] = u"0123456789ABCDEF";
  const auto bits = static_cast<std::uint32_t>(color);
  String key;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t byte = (bits >> shift) & 0xFF;
    key += Digits[byte >> 4];
    key += Digits[byte & 0xF];
  }
  return key;
}
