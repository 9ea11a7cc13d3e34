// SPDX-License-Identifier: GPL-2.0-or-later
// The window's geometry: fitting the window to a video that the work area cannot hold at its own
// size, or that the window system would not let the window take; and the aspect rule's
// arithmetic, apart from the window.
#include "WindowGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "../platform/Forms.h"

namespace {
// As the aspect rule rounds: to nearest, halves to even, in long double; held within
// [low, high]. nearbyint follows the rounding mode, which the program leaves at its default.
int Rounded(long double value, int low, int high) {
  const long double rounded = std::nearbyint(value);
  if (!(rounded >= low)) return low;
  return rounded >= high ? high : static_cast<int>(rounded);
}

// The room for the client on one side of the work area; a window never gets less than 1.
int Room(int area, int frame) {
  const long long room = static_cast<long long>(area) - frame;
  return static_cast<int>(std::clamp<long long>(room, 1, MaxFormExtent));
}

bool Within(int width, int height, const TClientLimits& limits) {
  return width >= limits.MinWidth && height >= limits.MinHeight && width <= limits.RoomWidth &&
         height <= limits.RoomHeight;
}

bool KeptByTheRule(int videoWidth, int videoHeight, int width, int height) {
  int keptWidth = width, keptHeight = height;
  FitClientToVideo(videoWidth, videoHeight, keptWidth, keptHeight);
  return keptWidth == width && keptHeight == height;
}
}  // namespace

TClientLimits ClientLimits(int minWidth, int minHeight, int frameWidth, int frameHeight,
                           int areaWidth, int areaHeight) {
  // Never less than the window system grants, even where the work area is smaller still.
  const int lowWidth = std::max(minWidth, 1), lowHeight = std::max(minHeight, 1);
  return {lowWidth, lowHeight, std::max(Room(areaWidth, frameWidth), lowWidth),
          std::max(Room(areaHeight, frameHeight), lowHeight)};
}

namespace {
// One size of the video's shape, width and height: a side, and the other as the aspect rule
// rounds it from it.
using Candidate = std::pair<int, int>;

Candidate FromWidth(int videoWidth, int videoHeight, int width, int limit) {
  return {width, Rounded(width * (static_cast<long double>(videoHeight) / videoWidth), 1, limit)};
}

Candidate FromHeight(int videoWidth, int videoHeight, int height, int limit) {
  return {Rounded(height * (static_cast<long double>(videoWidth) / videoHeight), 1, limit), height};
}

// The short side chosen and the long side rounded from it: the rule, which rounds the same way,
// always keeps such a pair, as rounding the long side moves the ratio by less than half a pixel
// of the short one. The largest short side whose long side fits the room, or the smallest whose
// long side reaches the smallest window.
bool ShortSideShape(int videoWidth, int videoHeight, const TClientLimits& limits, bool smallest,
                    Candidate& shape) {
  const bool wide = videoWidth >= videoHeight;
  const long double longPerShort = wide ? static_cast<long double>(videoWidth) / videoHeight
                                        : static_cast<long double>(videoHeight) / videoWidth;
  const int shortRoom = wide ? limits.RoomHeight : limits.RoomWidth;
  const int longRoom = wide ? limits.RoomWidth : limits.RoomHeight;
  const int shortLow = wide ? limits.MinHeight : limits.MinWidth;
  const int longLow = wide ? limits.MinWidth : limits.MinHeight;
  const auto longSide = [&](int side) { return std::nearbyint(side * longPerShort); };
  int shortSide = 0;
  if (smallest) {
    const long double lower = std::floor(longLow / longPerShort) - 1;
    shortSide = std::max(lower > shortLow ? static_cast<int>(lower) : shortLow, 1);
    while (shortSide <= shortRoom && longSide(shortSide) < longLow) ++shortSide;
  } else {
    const long double upper = std::floor(longRoom / longPerShort) + 1;
    shortSide = upper < shortRoom ? static_cast<int>(upper) : shortRoom;
    while (shortSide >= 1 && longSide(shortSide) > longRoom) --shortSide;
  }
  if (shortSide < 1 || shortSide > shortRoom || longSide(shortSide) > MaxFormExtent) return false;
  const int longValue = static_cast<int>(longSide(shortSide));
  shape = wide ? Candidate{longValue, shortSide} : Candidate{shortSide, longValue};
  return true;
}

// The largest (or smallest) size of the video's shape within the limits that the aspect rule
// keeps: the sides at the limits, or a step or two inside, with the other side rounded from
// them, and the short-side pair above.
bool VideoShape(int videoWidth, int videoHeight, const TClientLimits& limits, bool smallest,
                int& width, int& height) {
  if (videoWidth <= 0 || videoHeight <= 0) return false;
  constexpr int Steps = 4;
  std::vector<Candidate> candidates;
  for (int step = 0; step < Steps; ++step) {
    const int w = smallest ? limits.MinWidth + step : limits.RoomWidth - step;
    const int h = smallest ? limits.MinHeight + step : limits.RoomHeight - step;
    if (w >= 1) candidates.push_back(FromWidth(videoWidth, videoHeight, w, MaxFormExtent));
    if (h >= 1) candidates.push_back(FromHeight(videoWidth, videoHeight, h, MaxFormExtent));
  }
  if (Candidate shape; ShortSideShape(videoWidth, videoHeight, limits, smallest, shape))
    candidates.push_back(shape);
  bool found = false;
  long long best = 0;
  for (const Candidate& c : candidates) {
    if (!Within(c.first, c.second, limits) ||
        !KeptByTheRule(videoWidth, videoHeight, c.first, c.second))
      continue;
    const long long area = static_cast<long long>(c.first) * c.second;
    if (!found || (smallest ? area < best : area > best)) {
      found = true;
      best = area;
      width = c.first;
      height = c.second;
    }
  }
  return found;
}
}  // namespace

bool LargestVideoShape(int videoWidth, int videoHeight, const TClientLimits& limits, int& width,
                       int& height) {
  return VideoShape(videoWidth, videoHeight, limits, false, width, height);
}

TVideoFit FitVideoToWorkArea(const TVideoFitInput& in) {
  const int videoWidth = in.Video.Width, videoHeight = in.Video.Height;
  TVideoFit fit;
  int& clientWidth = fit.ClientWidth;
  int& clientHeight = fit.ClientHeight;
  clientWidth = videoWidth > 0 ? videoWidth : in.Client.Width;
  clientHeight = videoHeight > 0 ? videoHeight : in.Client.Height;
  const TClientLimits limits = ClientLimits(in.Smallest.Width, in.Smallest.Height, in.Frame.Width,
                                            in.Frame.Height, in.WorkArea.Width, in.WorkArea.Height);
  const bool widthOff =
      videoWidth > 0 && (clientWidth > limits.RoomWidth || clientWidth < limits.MinWidth);
  const bool heightOff =
      videoHeight > 0 && (clientHeight > limits.RoomHeight || clientHeight < limits.MinHeight);
  if (!widthOff && !heightOff) return fit;
  fit.Fitted = true;
  if (videoWidth > 0 && videoHeight > 0) {
    // Larger than the work area: the largest of its shape that fits. Only smaller than the
    // window may be: the smallest of its shape the window may take.
    const bool larger = videoWidth > limits.RoomWidth || videoHeight > limits.RoomHeight;
    if (VideoShape(videoWidth, videoHeight, limits, !larger, clientWidth, clientHeight) ||
        VideoShape(videoWidth, videoHeight, limits, larger, clientWidth, clientHeight))
      return fit;
  }
  // No shape to keep, or none between the smallest window and the work area: each side the
  // video sets is held within them, and the player letterboxes the picture.
  if (videoWidth > 0) clientWidth = std::clamp(videoWidth, limits.MinWidth, limits.RoomWidth);
  if (videoHeight > 0) clientHeight = std::clamp(videoHeight, limits.MinHeight, limits.RoomHeight);
  if (videoWidth > 0 && videoHeight > 0) {
    // Unless the rule, given that, finds a shape that fits after all: then that one.
    int width = clientWidth, height = clientHeight;
    FitClientToVideo(videoWidth, videoHeight, width, height);
    if (Within(width, height, limits) && KeptByTheRule(videoWidth, videoHeight, width, height)) {
      clientWidth = width;
      clientHeight = height;
    }
  }
  return fit;
}

void CorrectClientToVideo(int videoWidth, int videoHeight, const TClientLimits& limits,
                          int& clientWidth, int& clientHeight) {
  // A shape that no window can take on this screen: growing a side would only push the window
  // off it, or make one the rule changes again, so the size stays and the player letterboxes.
  int width = 0, height = 0;
  if (!VideoShape(videoWidth, videoHeight, limits, false, width, height) &&
      !VideoShape(videoWidth, videoHeight, limits, true, width, height))
    return;
  FitClientToVideo(videoWidth, videoHeight, clientWidth, clientHeight);
}

namespace {
// The outer side for a client side: as the form sets it, the client held so that the sum stays
// within the form's limit.
int OuterSide(int client, int frame) {
  return std::clamp(client, 0, std::max(MaxFormExtent - frame, 0)) + frame;
}
}  // namespace

TWindowPlacement PlaceWindowForVideo(const TPlacementInput& in) {
  const std::vector<TMonitor>& monitors = in.Monitors;
  const TScreenRect& window = in.Window;
  const int clientWidth = in.Client.Width, clientHeight = in.Client.Height;
  const int monitor = MonitorIndexOfRect(monitors, window);
  // No monitor listed: the desktop is all there is.
  const TScreenRect workArea =
      monitor < 0 ? in.Desktop : monitors[static_cast<std::size_t>(monitor)].WorkareaRect;
  const int frameWidth = window.Width - clientWidth, frameHeight = window.Height - clientHeight;
  const TVideoFit fit = FitVideoToWorkArea({in.Video,
                                            in.Client,
                                            {frameWidth, frameHeight},
                                            {workArea.Width, workArea.Height},
                                            in.Smallest});
  TWindowPlacement placement;
  placement.Bounds = window;
  placement.ClientWidth = in.Video.Width > 0 ? fit.ClientWidth : clientWidth;
  placement.ClientHeight = in.Video.Height > 0 ? fit.ClientHeight : clientHeight;
  placement.Changed =
      placement.ClientWidth != clientWidth || placement.ClientHeight != clientHeight;
  if (!placement.Changed) return placement;

  TScreenRect& bounds = placement.Bounds;
  bounds.Width = OuterSide(placement.ClientWidth, frameWidth);
  bounds.Height = OuterSide(placement.ClientHeight, frameHeight);
  if (fit.Fitted) {
    // Never above or left of the work area, so that the caption and menu stay on it.
    const TScreenRect centred = CentredIn(workArea, bounds.Width, bounds.Height);
    bounds.Left = std::max(centred.Left, workArea.Left);
    bounds.Top = std::max(centred.Top, workArea.Top);
  } else {
    const TScreenRect place =
        CentreOnMonitors(bounds.Width, bounds.Height, in.Desktop, monitors, monitor);
    bounds.Left = place.Left;
    bounds.Top = place.Top;
  }
  return placement;
}

// ---- The aspect rule: the client's shape from the video's ----
namespace {
// The rule holds a side at int's top, not at the form's limit: the form holds it there when the
// side is set. Its sides are never below 1 for a client of positive sides, so no low hold is
// needed; int's bottom keeps any other result as the rule has always given it.
constexpr int RuleLow = std::numeric_limits<int>::min(), RuleHigh = std::numeric_limits<int>::max();
}  // namespace

void FitClientToVideo(int videoWidth, int videoHeight, int& clientWidth, int& clientHeight) {
  const long double videoRatio = static_cast<long double>(videoWidth) / videoHeight;
  const long double clientRatio = static_cast<long double>(clientWidth) / clientHeight;
  if (videoRatio > clientRatio) {
    clientWidth = Rounded(clientHeight * videoRatio, RuleLow, RuleHigh);
  } else {
    clientHeight = Rounded(clientWidth * (static_cast<long double>(videoHeight) / videoWidth),
                           RuleLow, RuleHigh);
  }
}
