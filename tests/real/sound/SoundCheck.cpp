// SPDX-License-Identifier: GPL-2.0-or-later
#include "SoundCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace soundcheck {
namespace {

// The top byte is widened before its shift, since as an int a value of 0x80 or more would run into
// the sign bit. The bytes 44 AC 00 00 give 0xAC44, or 44100. The caller must have checked that
// four bytes are there.
std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The bounds are not checked against the vector, so a caller keeps a non-empty span inside it; an
// empty or reversed span gives 0 without touching a sample.
double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  if (to <= from) return 0;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// From the rising zero crossings, placed between samples: exact enough for a pure tone.
double Frequency(const std::vector<float>& s, int rate, std::size_t from, std::size_t to) {
  // Negative means no crossing yet: real positions start at 0.
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      // The divisor cannot be zero, as the earlier sample is strictly negative and the later one
      // is not. From -0.25 to 0.75 the crossing lies a quarter of a sample after the earlier one.
      const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2 || last <= first) return 0;
  // The crossings enclose one period fewer than their count: 11 of them over 4800 samples at 48000
  // Hz are 10 periods, or 100 Hz.
  return (crossings - 1) * rate / (last - first);
}

// The median over 50 ms windows that sound: a sink that drops a buffer under load leaves a
// short gap, which would pull a count of crossings over the whole span low.
double Pitch(const std::vector<float>& s, int rate, std::size_t from, std::size_t to,
             double silence) {
  const std::size_t window = static_cast<std::size_t>(rate) / 20;
  std::vector<double> found;
  for (std::size_t w = from; w + window <= to; w += window) {
    if (Rms(s, w, w + window) <= silence) continue;
    if (const double f = Frequency(s, rate, w, w + window); f > 0) found.push_back(f);
  }
  if (found.empty()) return 0;
  // With an even count this is the upper of the two middle values: of four, the third smallest.
  const auto middle = found.begin() + static_cast<long>(found.size() / 2);
  std::nth_element(found.begin(), middle, found.end());
  return *middle;
}

}  // namespace

Recording ReadWav(const std::string& path, std::string& error) {
  Recording recording;
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  // The iterators read the buffer directly and leave the stream's state alone, so this catches a
  // failed open. An empty file gets past it and is refused by the size test below.
  if (!file.eof() && !file) {
    error = "cannot read " + path;
    return recording;
  }
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
    error = path + " is no WAV file (" + std::to_string(bytes.size()) + " bytes)";
    return recording;
  }
  // Zeros stand until a format chunk is read, so data that comes before one is refused.
  int channels = 0, bits = 0, format = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string id(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(at) + 4);
    const std::uint32_t size = Le32(&bytes[at + 4]);
    const std::size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      format = Le16(&bytes[body]);
      channels = Le16(&bytes[body + 2]);
      recording.Rate = static_cast<int>(Le32(&bytes[body + 4]));
      bits = Le16(&bytes[body + 14]);
    } else if (id == "data") {
      if (format != 1 || bits != 16 || channels < 1 || recording.Rate <= 0) {
        error = "not 16-bit PCM (format " + std::to_string(format) + ", " + std::to_string(bits) +
                " bits, " + std::to_string(channels) + " channels)";
        return recording;
      }
      // An unfinished header says 0 or more than there is: the data runs to the end then.
      std::size_t end = bytes.size();
      // With the body at 44 in a file of 1044 bytes, a size of 400 ends the data at 444, while 0
      // or 5000 leaves the end at 1044.
      if (size != 0 && body + size <= bytes.size()) end = body + size;
      const std::size_t frame = 2 * static_cast<std::size_t>(channels);
      // Steps by whole frames but reads only the first channel's sample; a cut-off last frame is
      // dropped.
      for (std::size_t i = body; i + frame <= end; i += frame) {
        const auto value = static_cast<std::int16_t>(Le16(&bytes[i]));
        recording.Samples.push_back(static_cast<float>(value) / 32768.0f);
      }
      return recording;
    }
    // Chunks are padded to an even length: a body of 5 bytes takes 6, and without the extra one
    // the next id would be misread.
    at = body + size + (size & 1);
  }
  error = path + " has no data chunk";
  return recording;
}

// Without a rate, samples or a block above the silence level, the figures go back with their
// defaults.
Figures Measure(const Recording& recording) {
  Figures figures;
  const std::vector<float>& s = recording.Samples;
  const int rate = recording.Rate;
  if (rate <= 0 || s.empty()) return figures;
  const std::size_t block = static_cast<std::size_t>(rate) / 100;  // 10 ms
  // -40 dBFS as an amplitude: 0.01 of full scale.
  const double silence = std::pow(10.0, -40.0 / 20.0);
  // Starts reversed, so that first stays past last if no block sounds.
  std::size_t first = s.size(), last = 0;
  for (std::size_t b = 0; b + block <= s.size(); b += block) {
    if (Rms(s, b, b + block) > silence) {
      first = std::min(first, b);
      last = b + block;
    }
  }
  if (first >= last) return figures;
  figures.Sounding = true;
  figures.Start = static_cast<double>(first) / rate;
  figures.End = static_cast<double>(last) / rate;
  figures.Length = figures.End - figures.Start;
  // Level and pitch come from 0.5 s to 3.5 s after the onset, clear of the start. A sound shorter
  // than half a second leaves this span empty: the level falls to the -180 dB floor and the pitch
  // to 0.
  const std::size_t from = first + static_cast<std::size_t>(0.5 * rate);
  const std::size_t to = std::min(last, first + static_cast<std::size_t>(3.5 * rate));
  figures.Level = 20.0 * std::log10(std::max(Rms(s, from, to), 1e-9));
  figures.Pitch = Pitch(s, rate, from, to, silence);
  // Each marker lasts 0.22 s: 50 ms windows, 25 ms apart, find it wherever it sounds.
  const std::size_t window = static_cast<std::size_t>(rate) / 20, step = window / 2;
  for (std::size_t w = first; w + window <= last; w += step) {
    if (Rms(s, w, w + window) <= silence) continue;
    const double f = Frequency(s, rate, w, w + window);
    const double t = static_cast<double>(w) / rate;
    // Only the first match is kept, as the start of its window counted from the beginning of the
    // recording, not from the onset.
    if (figures.LowMarkerAt < 0 && std::abs(f - LowMarker) < 10) figures.LowMarkerAt = t;
    if (figures.HighMarkerAt < 0 && std::abs(f - HighMarker) < 20) figures.HighMarkerAt = t;
  }
  return figures;
}

std::string Describe(const Figures& f) {
  if (!f.Sounding) return "silence";
  char text[256];
  std::snprintf(text, sizeof text,
                "sounds from %.2f s to %.2f s (%.2f s); level %.1f dBFS, pitch %.1f Hz; low marker "
                "at %.2f s, high marker at %.2f s",
                f.Start, f.End, f.Length, f.Level, f.Pitch, f.LowMarkerAt, f.HighMarkerAt);
  return text;
}

}  // namespace soundcheck
