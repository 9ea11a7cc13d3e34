// SPDX-License-Identifier: GPL-2.0-or-later
// What tests see of the POSIX layer's handles. Only tests include this header.
#pragma once

#include <cstddef>

// Handles handed out and not yet closed: pipe ends, processes and threads.
std::size_t PosixOpenHandleCount();
