// SPDX-License-Identifier: GPL-2.0-or-later
// What the process contract tests need to know of the system they run on.
#pragma once

// Built for Windows these tests may run under Wine, which shows the host's /proc (about the Wine
// process, not the test) and leaves some limits of Windows unchecked. Checks that read /proc, or
// that only this layer's own POSIX processes promise, are made where that is what runs.
#ifdef _WIN32
constexpr bool kPosixProcesses = false;
#else
constexpr bool kPosixProcesses = true;
#endif
