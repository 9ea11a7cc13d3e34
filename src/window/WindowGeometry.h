// SPDX-License-Identifier: GPL-2.0-or-later
// The arithmetic of the aspect-ratio rule and of fitting the window to a video, apart from the
// window so it can be tested alone.
#pragma once

#include <vector>

#include "../platform/Forms.h"

// Grows the short side of the client area so that it takes the video's aspect ratio: a client
// area narrower than the video gets its width from its height, any other its height from its
// width. The ratios are compared in long double; the new side is rounded to nearest, halves to
// even. All four sizes must be positive; a result beyond int's range is held at its top.
void FitClientToVideo(int videoWidth, int videoHeight, int& clientWidth, int& clientHeight);

// What a client area may be on this screen: no smaller than the window system grants, and no
// larger than the work area leaves inside the frame.
struct TClientLimits {
  int MinWidth = 1, MinHeight = 1;
  int RoomWidth = 1, RoomHeight = 1;
};

// The limits for a window whose frame adds frameWidth x frameHeight on a work area of
// areaWidth x areaHeight; the room is never less than the smallest client, nor than 1.
TClientLimits ClientLimits(int minWidth, int minHeight, int frameWidth, int frameHeight,
                           int areaWidth, int areaHeight);

// The largest client size of the video's shape within the limits that the aspect rule
// (FitClientToVideo) keeps as it is; false when there is none.
bool LargestVideoShape(int videoWidth, int videoHeight, const TClientLimits& limits, int& width,
                       int& height);

// A width and a height, in pixels.
struct TExtent {
  int Width = 0, Height = 0;
};

// What fitting a client to a video on a work area starts from.
struct TVideoFitInput {
  TExtent Video;     // a side of 0 or less is not the window's to take
  TExtent Client;    // the client's current size
  TExtent Frame;     // what the borders, caption and menu bar add to it
  TExtent WorkArea;  // the room for the whole window
  TExtent Smallest;  // the smallest client the window system grants
};

struct TVideoFit {
  bool Fitted = false;  // false: the window fits as it is at the video's size
  int ClientWidth = 0, ClientHeight = 0;
};

// The client size for the video in the window on the work area. Not fitted, with the video's
// own size, when the window fits as it is. Otherwise fitted, with the largest size of the
// video's shape that lies within those bounds and that the aspect rule keeps; where no size of
// the shape does, with each side of the video held within them (the player letterboxes the
// picture). A side of the video of 0 or less keeps the client's current side, and only the
// other side is held.
TVideoFit FitVideoToWorkArea(const TVideoFitInput& in);

// A rectangle on the screen: its top left corner and its size, in pixels.
using TScreenRect = TMonitorRect;

// Where a windowed form goes for a video: the client size and the outer rectangle to apply.
struct TWindowPlacement {
  bool Changed = false;  // false: the window keeps its size and place
  int ClientWidth = 0, ClientHeight = 0;
  TScreenRect Bounds;
};

// What placing a windowed form for a video starts from.
struct TPlacementInput {
  TExtent Video;       // a side of 0 or less is not the window's to take
  TScreenRect Window;  // the outer bounds now
  TExtent Client;      // the client's size now
  std::vector<TMonitor> Monitors;
  TScreenRect Desktop;  // around the monitors
  TExtent Smallest;     // the smallest client the window system grants
};

// The placement of the window for the video. The monitor is the one holding most of the
// window (MonitorIndexOfRect). The client is FitVideoToWorkArea's for that monitor's work area,
// the frame the window's own. A window of the video's own size is centred on the desktop where
// that lies wholly inside one monitor's work area, else centred on its monitor's work area
// (CentreOnMonitors); one that had to be fitted is centred in its monitor's work area, never
// above or left of it, even when not even the smallest window fits. A window whose client is
// already that size stays where it is.
TWindowPlacement PlaceWindowForVideo(const TPlacementInput& in);

// The aspect rule as the window applies it: FitClientToVideo, except for a video whose shape
// no client within the limits can take (one far narrower or flatter than the smallest window
// and the work area allow), whose size stays as it is: the player letterboxes it.
void CorrectClientToVideo(int videoWidth, int videoHeight, const TClientLimits& limits,
                          int& clientWidth, int& clientHeight);
