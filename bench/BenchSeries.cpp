// SPDX-License-Identifier: GPL-2.0-or-later
// The timing series, their printing and the probe against a bare identify run: portable, so
// the Windows benchmark shares them.
#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"
#include "PlayForm.h"

namespace bench {

// Turns steady-clock durations into fractional milliseconds, gathers them in Series and prints
// each median with its extremes. ProbeAgainstBare times two callables in turns, keeps one Series
// for each and compares their medians. The probed size comes back through fields of the global
// PlayForm, so that form must exist before the call.
double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Series::Median() const {
  // Sorting a copy leaves the samples in order of arrival and lets the method stay const.
  std::vector<double> v = FValues;
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const std::size_t n = v.size();
  // An even count averages the middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Series::Min() const {
  return FValues.empty() ? 0 : *std::min_element(FValues.begin(), FValues.end());
}

double Series::Max() const {
  return FValues.empty() ? 0 : *std::max_element(FValues.begin(), FValues.end());
}

void Print(const std::string& label, const Series& series, const char* unit) {
  std::printf("  %-44s %9.1f %s  (min %.1f, max %.1f)\n", label.c_str(), series.Median(), unit,
              series.Min(), series.Max());
  std::fflush(stdout);
}

void PrintRatio(const std::string& label, double numerator, double denominator,
                const std::string& goal) {
  // A zero denominator, such as the median of an empty series, prints a ratio of 0.000 instead of
  // dividing.
  std::printf("  %-44s %9.3f    (%.1f / %.1f; goal %s)\n", label.c_str(),
              denominator > 0 ? numerator / denominator : 0.0, numerator, denominator,
              goal.c_str());
  std::fflush(stdout);
}

bool ProbeAgainstBare(const std::string& title, const std::string& bareLabel, int runs,
                      const String& file, const std::function<bool()>& bare) {
  Series probed, bareRuns;
  int width = 0, height = 0;
  const auto probe = [&] {
    // Cleared first, so a size left by an earlier probe cannot pass for this one's.
    PlayForm->FVideoWidth = PlayForm->FVideoHeight = 0;
    if (!PlayForm->ProbeFile(file)) {
      std::fprintf(stderr, "the probe failed on %s\n", StringToUtf8(file).c_str());
      return false;
    }
    width = PlayForm->FVideoWidth;
    height = PlayForm->FVideoHeight;
    return true;
  };
  for (int run = 0; run <= runs; ++run) {
    for (int side = 0; side < 2; ++side) {
      // Run 0 goes probe, bare; run 1 goes bare, probe.
      const bool probeNow = (side == 0) == (run % 2 == 0);
      const auto start = Clock::now();
      if (!(probeNow ? probe() : bare())) return false;
      const double ms = Milliseconds(Clock::now() - start);
      if (run > 0) (probeNow ? probed : bareRuns).Add(ms);
    }
  }
  std::printf("%s (%d runs, %d x %d)\n", title.c_str(), runs, width, height);
  Print("ProbeFile", probed);
  Print(bareLabel, bareRuns);
  PrintRatio("ProbeFile / bare identify", probed.Median(), bareRuns.Median(), "<= 1.05");
  return true;
}

}  // namespace bench
