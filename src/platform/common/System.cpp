// SPDX-License-Identifier: GPL-2.0-or-later
#include "../System.h"

#include <string>

// The digits and a possible minus sign are plain ASCII, so copying them char by char needs no
// decoding.
String IntToStr(long long value) {
  const std::string digits = std::to_string(value);
  return String(digits.begin(), digits.end());
}

String UIntToStr(unsigned long long value) {
  const std::string digits = std::to_string(value);
  return String(digits.begin(), digits.end());
}
