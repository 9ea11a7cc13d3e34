// SPDX-License-Identifier: GPL-2.0-or-later
// The aspect rule's arithmetic, apart from the window: the client's shape from the video's.
#include <cmath>
#include <limits>

#include "WindowGeometry.h"

namespace {
int RoundToInt(long double value) {
  // nearbyint follows the rounding mode, which the program leaves at its default: to nearest,
  // halves to even.
  const long double rounded = std::nearbyint(value);
  constexpr long double top = std::numeric_limits<int>::max();
  return rounded >= top ? std::numeric_limits<int>::max() : static_cast<int>(rounded);
}
}  // namespace

void FitClientToVideo(int videoWidth, int videoHeight, int& clientWidth, int& clientHeight) {
  const long double videoRatio = static_cast<long double>(videoWidth) / videoHeight;
  const long double clientRatio = static_cast<long double>(clientWidth) / clientHeight;
  if (videoRatio > clientRatio) {
    clientWidth = RoundToInt(clientHeight * videoRatio);
  } else {
    clientHeight = RoundToInt(clientWidth * (static_cast<long double>(videoHeight) / videoWidth));
  }
}
