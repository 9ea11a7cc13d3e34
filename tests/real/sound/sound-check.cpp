// SPDX-License-Identifier: GPL-2.0-or-later
// sound-check FILE.wav [LENGTH]: checks a recording of the tone sample and prints its figures.
// The level within 3 dB of -13.7 dBFS, the pitch 689 +- 5 Hz, the low marker before the high
// one; with LENGTH (seconds), also how long it sounds, +- 0.3 s. Exits 1 when a check fails.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SoundCheck.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: sound-check FILE.wav [LENGTH]\n");
    return 2;
  }
  std::string error;
  const soundcheck::Recording recording = soundcheck::ReadWav(argv[1], error);
  if (!error.empty()) {
    std::printf("FAIL %s\n", error.c_str());
    return 1;
  }
  const soundcheck::Figures f = soundcheck::Measure(recording);
  std::printf("recording: %zu frames at %d Hz; %s\n", recording.Samples.size(), recording.Rate,
              soundcheck::Describe(f).c_str());
  int failures = 0;
  const auto check = [&](bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
  };
  check(f.Sounding, "it sounds");
  check(std::abs(f.Level - -13.7) <= 3.0, "the level is within 3 dB of -13.7 dBFS");
  check(std::abs(f.Pitch - 689.0) <= 5.0, "the pitch is 689 +- 5 Hz");
  check(f.LowMarkerAt >= 0 && f.HighMarkerAt > f.LowMarkerAt,
        "the start marker sounds before the end marker");
  if (argc == 3) {
    check(std::abs(f.Length - std::atof(argv[2])) <= 0.3,
          "it sounds as long as the track, +- 0.3 s");
  }
  return failures == 0 ? 0 : 1;
}
