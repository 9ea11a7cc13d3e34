// SPDX-License-Identifier: GPL-2.0-or-later
// Aspect-ratio resizing: while a file plays in a window, every resize is corrected so that the
// client area, which the player fills, has the video's shape.
#include "PlayForm.h"
#include "WindowGeometry.h"

void TPlayForm::FormResize(TObject* /*Sender*/) {
  // Not in full screen: the border change on the way in must not reshape the window whose
  // bounds are about to be saved.
  if (Menu() == nullptr || FullscreenMenuItem->Checked()) return;
  // Nor while maximised: the window system holds that size, and the player letterboxes.
  if (WindowState() == wsMaximized) return;
  if (FFileName.empty() || FVideoWidth <= 0 || FVideoHeight <= 0) return;
  if (ClientWidth() <= 0 || ClientHeight() <= 0) return;

  int width = ClientWidth();
  int height = ClientHeight();
  // The room is the work area of the monitor that holds the window: on a smaller second
  // monitor the primary one's would let the window grow past the edge of the one it is on.
  const TMonitorRect work = Monitor().WorkareaRect;
  const TClientLimits limits =
      ClientLimits(MinClientWidth(), MinClientHeight(), Width() - ClientWidth(),
                   Height() - ClientHeight(), work.Width, work.Height);
  CorrectClientToVideo(FVideoWidth, FVideoHeight, limits, width, height);
  if (width == ClientWidth() && height == ClientHeight()) return;

  // Back at the size we asked from, wanting the same again: the window system did not give it.
  // It may refuse only for a while (the user still holds the frame), so the rule asks again,
  // but a few times only: a window system that keeps refusing would otherwise be asked for ever.
  const bool repeated = ClientWidth() == FResizedFromWidth &&
                        ClientHeight() == FResizedFromHeight && width == FRequestedClientWidth &&
                        height == FRequestedClientHeight;
  if (repeated && FRepeatedRequests >= MaxRepeatedRequests) return;
  FRepeatedRequests = repeated ? FRepeatedRequests + 1 : 0;
  FResizedFromWidth = ClientWidth();
  FResizedFromHeight = ClientHeight();
  FRequestedClientWidth = width;
  FRequestedClientHeight = height;

  // The new size raises a resize of its own, on which this rule runs again.
  if (width != ClientWidth()) {
    SetClientWidth(width);
  } else {
    SetClientHeight(height);
  }
}
