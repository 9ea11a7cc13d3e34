// SPDX-License-Identifier: GPL-2.0-or-later
// The arithmetic of the aspect-ratio rule, apart from the window so it can be tested alone.
#pragma once

// Grows the short side of the client area so that it takes the video's aspect ratio: a client
// area narrower than the video gets its width from its height, any other its height from its
// width. The ratios are compared in long double; the new side is rounded to nearest, halves to
// even. All four sizes must be positive; a result beyond int's range is held at its top.
void FitClientToVideo(int videoWidth, int videoHeight, int& clientWidth, int& clientHeight);
