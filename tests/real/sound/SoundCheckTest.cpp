// SPDX-License-Identifier: GPL-2.0-or-later
// The recording check against recordings made here: the tone sample as it should sound, and
// the ways a recording can be wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SoundCheck.h"
#include "TestSupport.h"

namespace {

// Two independent halves check the two steps a recording goes through. In the first, lists of sine
// and silence pieces are turned into samples in memory and handed to Measure, whose figures are
// compared with the lengths, pitches and levels the pieces were built from. In the second, WAV
// files are put together byte by byte, written to a temporary folder and read back through
// ReadWav. The halves share only the sample rate.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Piece {
  double seconds;
  double hertz;  // 0: silence
  double dbfs;   // RMS of the sine
};

soundcheck::Recording Make(const std::vector<Piece>& pieces) {
  soundcheck::Recording recording;
  recording.Rate = kRate;
  // Carried on from piece to piece, so the wave does not jump where the pitch changes; silence
  // adds nothing to it.
  double phase = 0;
  for (const Piece& piece : pieces) {
    // A sine's peak is sqrt(2) times its RMS: -13.7 dBFS is an RMS of about 0.207 and a peak of
    // about 0.292. Nothing clips here, so a level above about -3 dBFS would leave the range -1 to
    // 1.
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, piece.dbfs / 20.0);
    // The fraction of a sample is dropped: 0.09 s is 1984.5 samples and gives 1984.
    const int n = static_cast<int>(piece.seconds * kRate);
    for (int i = 0; i < n; ++i) {
      recording.Samples.push_back(piece.hertz > 0 ? static_cast<float>(amplitude * std::sin(phase))
                                                  : 0.0f);
      phase += 2 * kPi * piece.hertz / kRate;
    }
  }
  return recording;
}

// The sample as recorded: some silence first, its 9.10 s, silence after.
std::vector<Piece> Sample(double tone = soundcheck::Tone, double dbfs = -13.7) {
  // The tone fills what the two markers leave of the 9.10 s, so it runs from 0.62 s to 9.28 s. The
  // markers keep their pitch whatever tone is asked for.
  return {{0.4, 0, 0},
          {0.22, soundcheck::LowMarker, dbfs},
          {9.10 - 0.44, tone, dbfs},
          {0.22, soundcheck::HighMarker, dbfs},
          {0.5, 0, 0}};
}

TEST(SoundCheck, MeasuresTheSampleAsItShouldSound) {
  const soundcheck::Figures f = soundcheck::Measure(Make(Sample()));
  ASSERT_TRUE(f.Sounding);
  // Start falls on a 10 ms step, so it may be off by one; Length has two such ends and gets twice
  // the room.
  EXPECT_NEAR(f.Start, 0.4, 0.011);
  EXPECT_NEAR(f.Length, 9.10, 0.021);
  EXPECT_NEAR(f.Level, -13.7, 0.05);
  EXPECT_NEAR(f.Pitch, soundcheck::Tone, 0.5);
  EXPECT_NEAR(f.LowMarkerAt, 0.4, 0.06);
  EXPECT_NEAR(f.HighMarkerAt, 0.4 + 9.10 - 0.22, 0.06);
}

// A sink that drops a buffer under load: the gap is no change of pitch.
TEST(SoundCheck, ReadsThePitchAcrossAShortGap) {
  // The gap, from 2.22 s to 2.31 s, lies inside the span the pitch is taken from. It spoils only a
  // few of the 50 ms windows, which the median passes over.
  const soundcheck::Figures f = soundcheck::Measure(Make({{0.22, soundcheck::LowMarker, -13.7},
                                                          {2.0, soundcheck::Tone, -13.7},
                                                          {0.09, 0, 0},
                                                          {3.0, soundcheck::Tone, -13.7},
                                                          {0.22, soundcheck::HighMarker, -13.7}}));
  ASSERT_TRUE(f.Sounding);
  EXPECT_NEAR(f.Pitch, soundcheck::Tone, 0.5);
}

struct Wrong {
  const char* name;
  std::vector<Piece> pieces;
  double level, pitch;  // what the check must read instead
  bool markersInOrder;
};

TEST(SoundCheck, ReadsWhatIsWrongInARecording) {
  const std::vector<Wrong> cases = {
      {"too quiet", Sample(soundcheck::Tone, -20.0), -20.0, soundcheck::Tone, true},
      {"an octave low", Sample(soundcheck::Tone / 2), -13.7, soundcheck::Tone / 2, true},
      {"backwards",
       {{0.3, 0, 0},
        {0.22, soundcheck::HighMarker, -13.7},
        {5.0, soundcheck::Tone, -13.7},
        {0.22, soundcheck::LowMarker, -13.7}},
       -13.7,
       soundcheck::Tone,
       false},
      {"no end marker",
       {{0.22, soundcheck::LowMarker, -13.7}, {5.0, soundcheck::Tone, -13.7}},
       -13.7,
       soundcheck::Tone,
       false},
  };
  for (const Wrong& c : cases) {
    SCOPED_TRACE(c.name);
    const soundcheck::Figures f = soundcheck::Measure(Make(c.pieces));
    ASSERT_TRUE(f.Sounding);
    EXPECT_NEAR(f.Level, c.level, 0.1);
    EXPECT_NEAR(f.Pitch, c.pitch, 1.0);
    // A marker that is not found is at -1, so a missing end marker fails the second comparison;
    // the first keeps a missing start marker from counting as the earlier one.
    EXPECT_EQ(f.LowMarkerAt >= 0 && f.HighMarkerAt > f.LowMarkerAt, c.markersInOrder);
  }
  EXPECT_FALSE(soundcheck::Measure(Make({{2.0, 0, 0}})).Sounding);
}

// Low byte first, as WAV stores numbers: 1000 in 2 bytes is E8 03. At most 4 bytes can be asked
// for, the width of the value.
std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// dataSize goes into the header as given, whatever the frames really take, so a header can
// disagree with its data.
std::string Wav(std::uint16_t format, std::uint16_t bits, std::uint32_t dataSize,
                const std::vector<std::int16_t>& frames) {
  std::string data;
  for (const std::int16_t v : frames) data += Le(static_cast<std::uint16_t>(v), 2);
  return "RIFF" + Le(0, 4) + "WAVE" + "fmt " + Le(16, 4) + Le(format, 2) + Le(1, 2) + Le(kRate, 4) +
         Le(kRate * 2, 4) + Le(2, 2) + Le(bits, 2) + "data" + Le(dataSize, 4) + data;
}

TEST(SoundCheck, ReadsWavFilesAsSinksLeaveThem) {
  const testsupport::TempDir dir("sound-check");
  const std::vector<std::int16_t> frames = {0, 1000, -1000, 32767, -32768};
  struct File {
    const char* name;
    std::string bytes;
    std::size_t frames;  // read; 0 with an error
  };
  // Five frames take 10 bytes. A size of 0 or one past the end of the file must still give all
  // five, while a size of 4 ends the data after two.
  const std::vector<File> files = {
      {"finished", Wav(1, 16, 10, frames), 5},
      {"header left at 0 by a killed sink", Wav(1, 16, 0, frames), 5},
      {"header larger than the file", Wav(1, 16, 0x7FFFFFFF, frames), 5},
      {"data size shorter than the data", Wav(1, 16, 4, frames), 2},
      {"float samples", Wav(3, 32, 10, frames), 0},
      {"no WAV file", "text, not sound", 0},
  };
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    const auto path = dir.Path() / "rec.wav";
    testsupport::WriteBytes(path, file.bytes);
    std::string error;
    const soundcheck::Recording recording = soundcheck::ReadWav(path.string(), error);
    EXPECT_EQ(recording.Samples.size(), file.frames);
    EXPECT_EQ(error.empty(), file.frames > 0) << error;
    // Only a full read has the samples 3 and 4, the two extremes: division by 32768 puts the
    // lowest at exactly -1 and the highest just below 1.
    if (file.frames == 5) {
      EXPECT_EQ(recording.Rate, kRate);
      EXPECT_FLOAT_EQ(recording.Samples[3], 32767.0f / 32768.0f);
      EXPECT_FLOAT_EQ(recording.Samples[4], -1.0f);
    }
  }
}

}  // namespace
