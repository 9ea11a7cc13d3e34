// SPDX-License-Identifier: GPL-2.0-or-later
#include "SoakSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "HardeningSupport.h"

// AddressSanitizer's allocator keeps freed memory in quarantine and its own records beside every
// allocation, which reads as growth that the program does not have: there the memory bound is
// left to the plain builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MemoryIsMeasurable = false;
#else
constexpr bool MemoryIsMeasurable = true;
#endif
#else
constexpr bool MemoryIsMeasurable = true;
#endif

namespace soak {

Resources Measure() {
  return {hardening::OpenDescriptors(), hardening::Children(), hardening::Zombies(),
          hardening::ResidentKiB()};
}

void ExpectUnchanged(const Resources& first, const Resources& last, int cycles) {
  EXPECT_EQ(last.Descriptors, first.Descriptors) << "descriptors after " << cycles << " cycles";
  EXPECT_EQ(last.Children, first.Children) << "child processes after " << cycles << " cycles";
  EXPECT_EQ(last.Zombies, first.Zombies) << "zombies after " << cycles << " cycles";
  if (MemoryIsMeasurable) {
    EXPECT_LE(last.ResidentKiB - first.ResidentKiB, 1024)
        << "resident memory grew from " << first.ResidentKiB << " KiB to " << last.ResidentKiB
        << " KiB";
  } else {
    std::printf("memory not compared: AddressSanitizer's allocator\n");
  }
  std::printf("after the first cycle: %zu descriptors, %zu children, %ld KiB resident\n",
              first.Descriptors.size(), first.Children.size(), first.ResidentKiB);
  std::printf("after %d cycles:      %zu descriptors, %zu children, %ld KiB resident\n", cycles,
              last.Descriptors.size(), last.Children.size(), last.ResidentKiB);
}

}  // namespace soak
