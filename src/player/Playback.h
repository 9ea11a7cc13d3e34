// SPDX-License-Identifier: GPL-2.0-or-later
// The playback lifecycle's pure parts.
#pragma once

#include "../platform/System.h"

// Bits 0-7, 8-15 and 16-23 of the colour, each as two uppercase hexadecimal digits: red, green,
// blue.
String ColorToKey(TColor color);

// The client size for a video of videoWidth x videoHeight in a window whose frame (borders,
// caption and menu bar) adds frameWidth x frameHeight, on a work area of areaWidth x
// areaHeight. False, with the video's own size, when the window fits as it is. Otherwise true,
// with the largest size of the video's shape that fits, its short side rounded to nearest with
// halves to even, and chosen where the aspect-ratio rule leaves it as it is when one is near.
// A side of 0 or less is not the window's to take: it keeps the client's current size
// (currentWidth/currentHeight) and only the other side is held within the work area.
bool FitVideoToWorkArea(int videoWidth, int videoHeight, int currentWidth, int currentHeight,
                        int frameWidth, int frameHeight, int areaWidth, int areaHeight,
                        int& clientWidth, int& clientHeight);
