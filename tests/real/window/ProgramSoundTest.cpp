// SPDX-License-Identifier: GPL-2.0-or-later
// The tone sample's sound, recorded into a sink of the test's own.
#include "ProgramFixture.h"
#include "SoundCheck.h"

namespace {

using namespace programtest;

// The program plays the tone sample's sound as a user opens it, into a sink of the program's
// own: a HOME whose ~/.asoundrc makes ALSA's default a file (the plug converts the player's
// samples to 16-bit PCM, which the file's header then names), and no sound server to reach. Never
// the machine's sound device.
class ProgramSoundTest : public ProgramTest {
 protected:
  std::map<std::string, std::string> MoreEnvironment() override {
    const fs::path home = dir / "home";
    fs::create_directories(home);
    std::ofstream(home / ".asoundrc")
        << "pcm.!default {\n  type plug\n  slave {\n    pcm \"recording\"\n    format S16_LE\n  "
           "}\n}\n"
        << "pcm.recording {\n  type file\n  slave.pcm \"null\"\n  file \"" << Recording().string()
        << "\"\n  format \"wav\"\n}\n";
    std::ofstream(home / "pulse-client.conf") << "autospawn = no\n";
    return {{"HOME", home.string()},
            {"PULSE_SERVER", "unix:" + (dir / "no-sound-server").string()},
            {"PULSE_CLIENTCONFIG", (home / "pulse-client.conf").string()},
            {"JACK_NO_START_SERVER", "1"}};
  }
  fs::path Recording() const { return dir / "recording.wav"; }
};

TEST_F(ProgramSoundTest, PlaysTheToneSampleWithItsSound) {
  const std::string tone = Media("credits-tone.bik");
  const std::optional<PlayerRun> run = Open(tone, 0);
  ASSERT_TRUE(run.has_value()) << "credits-tone.bik did not start playing";
  ASSERT_TRUE(xdriver::WaitFor([&] { return NotRunning(run->pid); }, 40s))
      << "the 9.1 s video did not end";
  std::string error;
  const soundcheck::Recording recording = soundcheck::ReadWav(Recording().string(), error);
  ASSERT_TRUE(error.empty()) << error;
  const soundcheck::Figures f = soundcheck::Measure(recording);
  std::printf("recorded %zu frames at %d Hz: %s\n", recording.Samples.size(), recording.Rate,
              soundcheck::Describe(f).c_str());
  ASSERT_TRUE(f.Sounding) << "the recording is silent";
  EXPECT_NEAR(f.Level, -13.7, 3.0);
  EXPECT_NEAR(f.Pitch, 689.0, 5.0);
  EXPECT_GE(f.LowMarkerAt, 0) << "no start marker";
  EXPECT_GT(f.HighMarkerAt, f.LowMarkerAt) << "no end marker after the start marker";
  EXPECT_NEAR(f.Length, 9.1, 0.3);
  X.Press("alt+F4");
  EXPECT_TRUE(Ended(kWait)) << "the program did not end";
}

}  // namespace
