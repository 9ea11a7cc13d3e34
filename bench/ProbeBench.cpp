// SPDX-License-Identifier: GPL-2.0-or-later
// The probe's cost over the player's own: ProbeFile on the headless backend, with the real mplayer
// beside the program, against a bare identify run of the same file, measured in turns.
//   probe_bench FILE RUNS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BarePlayer.h"
#include "BenchSupport.h"
#include "PlayForm.h"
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

  const auto bare = [&] {
    const pid_t pid = bench::Spawn(bench::BareIdentifyArgs(player, file));
    if (pid < 0) {
      std::fprintf(stderr, "mplayer did not start: %s\n", player.c_str());
      return false;
    }
    bench::Wait(pid);
    return true;
  };
  const bool measured =
      bench::ProbeAgainstBare("Probe", "bare mplayer -identify", runs, Utf8ToString(file), bare);
  Application->DestroyForms();
  return measured ? 0 : 1;
}
