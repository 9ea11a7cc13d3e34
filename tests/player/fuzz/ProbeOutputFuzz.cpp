// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any player output, read at any points, gives the probe the same result as the
// same bytes read in one piece, with no crash and no sanitizer report on the way.
#include <cstdio>
#include <cstdlib>

#include "ProbeOutputCheck.h"

// The form and the application object, made before the first input so that the leak check of an
// input never sees them.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  probecheck::Form();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const probecheck::Input input = probecheck::Decode(data, size);
  const std::string difference = probecheck::Compare(input.Bytes, input.Boundaries);
  if (!difference.empty()) {
    std::fputs(difference.c_str(), stderr);
    std::abort();
  }
  return 0;
}
