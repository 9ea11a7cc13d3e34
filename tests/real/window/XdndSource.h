// SPDX-License-Identifier: GPL-2.0-or-later
// A drag source of the tests' own, as a file manager drags files: XDND (version 5) with the
// addresses as text/uri-list, dropped at a point of the screen on the window that takes drops
// there.
#pragma once

#include <chrono>
#include <string>

namespace xdnd {

enum class Result {
  NoTarget,     // no window there takes drops, or it did not answer
  NotAccepted,  // the target refused the drag (XdndStatus) before the drop
  Refused,      // dropped; the target finished and did not take it
  Taken,        // dropped; the target took it
};
const char* ToString(Result result);

// Drags uriList (lines ending in CR LF) from a window of its own to the root point (x, y) and
// drops it there, answering the target's request for the data; waits up to timeout for each
// answer. Its own connection to $DISPLAY.
Result Drop(unsigned long target, int x, int y, const std::string& uriList,
            std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace xdnd
