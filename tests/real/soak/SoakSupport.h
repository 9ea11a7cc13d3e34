// SPDX-License-Identifier: GPL-2.0-or-later
// What a soak compares: this process's descriptors, children and resident memory after the first
// cycle and after the last.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace soak {

struct Resources {
  std::vector<std::string> Descriptors;
  std::vector<pid_t> Children;
  std::vector<pid_t> Zombies;
  long ResidentKiB = 0;
};

Resources Measure();

// Descriptors and processes exactly as at the start, memory within a megabyte of it.
void ExpectUnchanged(const Resources& first, const Resources& last, int cycles);

}  // namespace soak
