// SPDX-License-Identifier: GPL-2.0-or-later
#include "../System.h"

#include <string>
#include <utility>
#include <vector>

#include "OsServices.h"

namespace {
// Entry 0 stands for the program itself and its arguments follow; empty until SetProgramArguments
// fills it.
std::vector<String> gArguments;
}

void native::SetProgramArguments(std::vector<String> arguments) {
  gArguments = std::move(arguments);
}

// Entry 0 is not counted: three entries give 2.
int ParamCount() { return gArguments.empty() ? 0 : static_cast<int>(gArguments.size()) - 1; }

String ParamStr(int index) {
  if (index == 0 && gArguments.empty()) return native::ExeName();
  // A negative or too large index gives an empty string.
  if (index < 0 || static_cast<std::size_t>(index) >= gArguments.size()) return {};
  return gArguments[static_cast<std::size_t>(index)];
}

String IntToStr(long long value) {
  const std::string digits = std::to_string(value);
  // The text is ASCII digits and perhaps a minus sign, so each char widens unchanged.
  return String(digits.begin(), digits.end());
}

String UIntToStr(unsigned long long value) {
  const std::string digits = std::to_string(value);
  return String(digits.begin(), digits.end());
}
