// SPDX-License-Identifier: GPL-2.0-or-later
// The identify run's pipe loop (ProbeRun.cpp): how much it reads at once and how long it waits.
#pragma once

#include "../platform/WinTypes.h"

// The most one read of the pipe asks for.
constexpr DWORD ProbeReadChunk = 10240;
// How long an identify run may take before it counts as a failed one and is ended. Identifying
// ends within moments ("-frames 0"); a player that hangs must not freeze the window for good.
constexpr DWORD ProbeTimeLimit = 10000;
// How long one pass waits on the player when the pass found no output: long enough not to keep
// a core busy, short enough that the probe still ends the moment the player does.
constexpr DWORD ProbePollWait = 2;
