// SPDX-License-Identifier: GPL-2.0-or-later
// What a recording of the tone sample holds: a steady tone with a low marker at its start and a
// high one at its end. Read from a 16-bit PCM WAV file as a sound sink writes it; a sink that is
// killed before it can finish its header leaves the data's size unwritten, so the data runs to
// the end of the file then.
#pragma once

#include <string>
#include <vector>

namespace soundcheck {

struct Recording {
  int Rate = 0;
  std::vector<float> Samples;  // the first channel, -1 to 1
};

// Empty Samples and a reason in error when the file is no 16-bit PCM WAV file.
Recording ReadWav(const std::string& path, std::string& error);

struct Figures {
  bool Sounding = false;
  double Start = 0, End = 0;  // seconds: the first and the last 10 ms that sound
  double Length = 0;          // End - Start
  double Level = 0;           // RMS of the tone, dBFS, from 0.5 s to 3.5 s after the start
  double Pitch = 0;           // Hz, the median of the same span's 50 ms windows
  double LowMarkerAt = -1;    // seconds: where the low marker first sounds; -1 if nowhere
  double HighMarkerAt = -1;   // and the high one
};

// The low marker, the tone and the high marker of the sample, Hz.
constexpr double LowMarker = 344.5;
constexpr double Tone = 689.1;
constexpr double HighMarker = 1378.1;

Figures Measure(const Recording& recording);
std::string Describe(const Figures& figures);

}  // namespace soundcheck
