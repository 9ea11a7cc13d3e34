// SPDX-License-Identifier: GPL-2.0-or-later
// The arithmetic of the aspect-ratio rule and of fitting the window to a video, apart from the
// window so it can be tested alone.
#pragma once

// Grows the short side of the client area so that it takes the video's aspect ratio: a client
// area narrower than the video gets its width from its height, any other its height from its
// width. The ratios are compared in long double; the new side is rounded to nearest, halves to
// even. All four sizes must be positive; a result beyond int's range is held at its top.
void FitClientToVideo(int videoWidth, int videoHeight, int& clientWidth, int& clientHeight);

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
