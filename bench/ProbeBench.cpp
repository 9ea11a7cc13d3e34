// SPDX-License-Identifier: GPL-2.0-or-later
// The probe's cost over the player's own: ProbeFile on the headless backend, with the real mplayer
// beside the program, against a bare identify run of the same file, measured in turns.
//   probe_bench FILE RUNS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BarePlayer.h"
#include "BenchSupport.h"
#include "PlayForms.h"
#include "PlayerContract.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE RUNS\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const int runs = std::atoi(argv[2]);
  Application->Initialize();
  Application->SetTitle(u"Vidorra");
  Application->CreateForm(PlayForm);
  const std::string player = StringToUtf8(PlayerExePath(AppDir));

  bench::Series probe, bare;
  int width = 0, height = 0;
  for (int run = 0; run <= runs; ++run) {
    // Run 0 warms the caches and is not counted. The order alternates, so neither side always
    // comes first.
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (run % 2 == 0)) {
        PlayForm->FVideoWidth = PlayForm->FVideoHeight = 0;
        const auto start = bench::Clock::now();
        const bool ok = PlayForm->ProbeFile(Utf8ToString(file));
        const double ms = bench::Milliseconds(bench::Clock::now() - start);
        if (!ok) {
          std::fprintf(stderr, "the probe failed on %s\n", file.c_str());
          return 1;
        }
        width = PlayForm->FVideoWidth;
        height = PlayForm->FVideoHeight;
        if (run > 0) probe.Add(ms);
      } else {
        const auto start = bench::Clock::now();
        const pid_t pid = bench::Spawn(bench::BareIdentifyArgs(player, file));
        bench::Wait(pid);
        if (run > 0) bare.Add(bench::Milliseconds(bench::Clock::now() - start));
      }
    }
  }
  std::printf("Probe (%d runs, %d x %d)\n", runs, width, height);
  bench::Print("ProbeFile", probe);
  bench::Print("bare mplayer -identify", bare);
  bench::PrintRatio("ProbeFile / bare identify", probe.Median(), bare.Median(), "<= 1.05");
  Application->DestroyForms();
  return 0;
}
