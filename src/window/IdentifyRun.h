// SPDX-License-Identifier: GPL-2.0-or-later
// The identify run's pipe loop (IdentifyRun.cpp): how much it reads at once and how long it waits.
#pragma once

#include <cstddef>

#include "../platform/WinTypes.h"

// The most one read of the pipe asks for.
constexpr DWORD ProbeReadChunk = 10240;
// The most of the player's output that is kept. The player writes a few KiB for a real file, its
// two size lines among the first; even a file with many streams, tags and chapters stays far
// below this. A player that writes more is read to its end all the same, and the rest dropped,
// so that a broken or hostile one cannot fill the memory.
constexpr std::size_t ProbeOutputLimit = 4 * 1024 * 1024;
// The most one call of ReadPlayerOutput reads before it returns: the loop around it then looks
// at the time limit and the window's events even while a player writes without pause.
constexpr std::size_t ProbeReadPerCall = 64 * ProbeReadChunk;
// How long an identify run may take before it counts as a failed one and is ended. Identifying
// ends within moments ("-frames 0"); a player that hangs must not freeze the window for good.
// Counted while the probe waits on the player, not while it handles the window's events.
constexpr DWORD ProbeTimeLimit = 10000;
// How long one pass waits on the player when the pass found no output: long enough not to keep
// a core busy, short enough that the probe still ends the moment the player does.
constexpr DWORD ProbePollWait = 2;
// How often the window's events are handled while the player identifies the file: often enough
// that the window repaints and answers at once to the eye.
constexpr DWORD ProbeMessageInterval = 20;
