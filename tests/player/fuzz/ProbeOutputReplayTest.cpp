// SPDX-License-Identifier: GPL-2.0-or-later
// Replays the seed corpus (real identify outputs of Debian's mplayer) through the probe's reading
// code, cut in many ways, in every build: the fuzz target's property, checked without libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeOutputCheck.h"

namespace {

namespace fs = std::filesystem;

fs::path CorpusDir;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Sample {
  std::string Name;
  std::string Bytes;
};

std::vector<Sample> Corpus() {
  std::vector<Sample> samples;
  for (const auto& entry : fs::directory_iterator(CorpusDir)) {
    if (entry.path().extension() == ".txt") {
      samples.push_back({entry.path().stem().string(), ReadFile(entry.path())});
    }
  }
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.Name < b.Name; });
  return samples;
}

// Offsets every step bytes.
std::vector<std::size_t> Every(std::size_t step, std::size_t size) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = step; at < size; at += step) cuts.push_back(at);
  return cuts;
}

// The first offset of every line that starts with the key, or none.
std::vector<std::size_t> LineStarts(const std::string& bytes, const std::string& key) {
  std::vector<std::size_t> starts;
  for (std::size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
    if (at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r') starts.push_back(at);
  }
  return starts;
}

void ExpectSameInPieces(const std::string& what, const std::string& bytes,
                        const std::vector<std::size_t>& cuts) {
  const std::string difference = probecheck::Compare(bytes, cuts);
  EXPECT_EQ(difference, "") << what;
}

TEST(ProbeOutputReplay, CorpusIsThere) {
  // The other cases loop over the corpus; an empty one would let them pass on nothing.
  EXPECT_GE(Corpus().size(), 5u) << "no seed corpus in " << CorpusDir;
}

TEST(ProbeOutputReplay, CorpusGivesTheSizesMplayerReported) {
  // What Debian's mplayer said of each recorded file; 0 where it found no video.
  const std::map<std::string, std::pair<int, int>> expected{
      {"credits-bik", {800, 600}}, {"tvrncove-bik", {256, 120}}, {"cut-bik", {256, 120}},
      {"sound-avi", {320, 240}},   {"damaged-avi", {320, 240}},  {"large-avi", {1920, 1080}},
      {"odd-mkv", {33, 17}},       {"soundonly-wav", {0, 0}},    {"empty-bik", {0, 0}},
      {"text-bik", {0, 0}}};
  for (const Sample& sample : Corpus()) {
    const auto found = expected.find(sample.Name);
    if (found == expected.end()) continue;  // a later addition without a table entry
    const probecheck::Outcome outcome = probecheck::ReadInPieces(sample.Bytes, {});
    EXPECT_EQ(outcome.Width, found->second.first) << sample.Name;
    EXPECT_EQ(outcome.Height, found->second.second) << sample.Name;
    EXPECT_FALSE(outcome.Lines.empty()) << sample.Name;
  }
}

TEST(ProbeOutputReplay, EvenCutsGiveTheSameAsOnePiece) {
  for (const Sample& sample : Corpus()) {
    for (const std::size_t step : {1, 2, 3, 7, 15, 16, 64, 511, 4096}) {
      ExpectSameInPieces(sample.Name + " every " + std::to_string(step), sample.Bytes,
                         Every(step, sample.Bytes.size()));
    }
  }
}

TEST(ProbeOutputReplay, CutsInsideTheKeyLinesGiveTheSameAsOnePiece) {
  for (const Sample& sample : Corpus()) {
    for (const std::string key : {"ID_VIDEO_WIDTH=", "ID_VIDEO_HEIGHT="}) {
      for (const std::size_t start : LineStarts(sample.Bytes, key)) {
        const std::size_t end = sample.Bytes.find('\n', start);
        for (std::size_t at = start; at <= end && at <= sample.Bytes.size(); ++at) {
          ExpectSameInPieces(sample.Name + " cut at " + std::to_string(at), sample.Bytes, {at});
        }
      }
    }
  }
}

TEST(ProbeOutputReplay, RandomCutsGiveTheSameAsOnePiece) {
  std::mt19937 random(20240611);
  for (const Sample& sample : Corpus()) {
    for (int round = 0; round < 50; ++round) {
      std::uniform_int_distribution<std::size_t> count(1, 12), offset(0, sample.Bytes.size());
      std::vector<std::size_t> cuts(count(random));
      for (std::size_t& cut : cuts) cut = offset(random);
      ExpectSameInPieces(sample.Name + " round " + std::to_string(round), sample.Bytes, cuts);
    }
  }
}

// Output longer than one read, with the key lines where one read of 10240 bytes ends and the
// next begins, and longer than a pipe holds at once.
TEST(ProbeOutputReplay, LongOutputAcrossFullReadsGivesTheSameAsOnePiece) {
  const std::string keys = "ID_VIDEO_WIDTH=640\nID_VIDEO_HEIGHT=480\n";
  for (const std::size_t total : {10240u, 20480u, 70000u}) {
    for (const std::size_t back : {0u, 1u, 10u, 20u, 39u}) {
      std::string bytes(total - back, 'x');
      for (std::size_t at = 63; at < bytes.size(); at += 64) bytes[at] = '\n';
      bytes.back() = '\n';
      bytes += keys;
      const std::string what = std::to_string(total) + " - " + std::to_string(back);
      ExpectSameInPieces(what + " in one write", bytes, {});
      ExpectSameInPieces(what + " cut at 10240", bytes, {10240});
      ExpectSameInPieces(what + " every 10240", bytes, Every(10240, bytes.size()));
      const probecheck::Outcome outcome = probecheck::ReadInPieces(bytes, Every(4096, total));
      EXPECT_EQ(outcome.Width, 640) << what;
      EXPECT_EQ(outcome.Height, 480) << what;
    }
  }
}

TEST(ProbeOutputReplay, AZeroByteEndsTheOutputWhereverTheReadsFall) {
  const std::string bytes = std::string("ID_VIDEO_WIDTH=640\n") + '\0' + "ID_VIDEO_WIDTH=800\n";
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    ExpectSameInPieces("cut at " + std::to_string(cut), bytes, {cut});
    EXPECT_EQ(probecheck::ReadInPieces(bytes, {cut}).Width, 640) << "cut at " << cut;
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  CorpusDir = argv[1];
  return RUN_ALL_TESTS();
}
