// SPDX-License-Identifier: GPL-2.0-or-later
// Fitting the window to a video that the work area cannot hold at its own size.
#include "AspectRatio.h"

#include <algorithm>
#include <cmath>

#include "../platform/Forms.h"

namespace {
// As the aspect rule rounds: to nearest, halves to even, in long double; held within [1, limit].
int RoundedSide(long double value, int limit) {
  const long double rounded = std::nearbyint(value);
  if (!(rounded >= 1)) return 1;
  return rounded >= limit ? limit : static_cast<int>(rounded);
}

// The room for the client on one side of the work area; a window never gets less than 1.
int Room(int area, int frame) {
  const long long room = static_cast<long long>(area) - frame;
  return static_cast<int>(std::clamp<long long>(room, 1, MaxFormExtent));
}
}  // namespace

bool FitVideoToWorkArea(int videoWidth, int videoHeight, int currentWidth, int currentHeight,
                        int frameWidth, int frameHeight, int areaWidth, int areaHeight,
                        int& clientWidth, int& clientHeight) {
  clientWidth = videoWidth > 0 ? videoWidth : currentWidth;
  clientHeight = videoHeight > 0 ? videoHeight : currentHeight;
  const int roomWidth = Room(areaWidth, frameWidth), roomHeight = Room(areaHeight, frameHeight);
  const bool wide = videoWidth > 0 && clientWidth > roomWidth;
  const bool tall = videoHeight > 0 && clientHeight > roomHeight;
  if (!wide && !tall) return false;
  if (videoWidth <= 0 || videoHeight <= 0) {
    // No shape to keep: only the side the video sets is held within the room.
    if (wide) clientWidth = roomWidth;
    if (tall) clientHeight = roomHeight;
    return true;
  }
  // Both ways as the aspect rule computes them, so both round alike.
  const long double ratio = static_cast<long double>(videoWidth) / videoHeight;
  const long double inverse = static_cast<long double>(videoHeight) / videoWidth;
  const bool byWidth = static_cast<long long>(videoWidth) * roomHeight >
                       static_cast<long long>(videoHeight) * roomWidth;
  // The first size found that the aspect rule keeps, a step or two below the largest; the
  // largest itself when the shape is too extreme for any.
  constexpr int Tries = 4;
  int firstWidth = 0, firstHeight = 0;
  for (int step = 0; step < Tries; ++step) {
    int width = 0, height = 0;
    if (byWidth) {
      width = std::max(roomWidth - step, 1);
      height = RoundedSide(width * inverse, roomHeight);
    } else {
      height = std::max(roomHeight - step, 1);
      width = RoundedSide(height * ratio, roomWidth);
    }
    if (step == 0) {
      firstWidth = width;
      firstHeight = height;
    }
    // What the aspect rule would leave of it.
    int keptWidth = width, keptHeight = height;
    FitClientToVideo(videoWidth, videoHeight, keptWidth, keptHeight);
    if (keptWidth == width && keptHeight == height) {
      clientWidth = width;
      clientHeight = height;
      return true;
    }
  }
  clientWidth = firstWidth;
  clientHeight = firstHeight;
  return true;
}
