// SPDX-License-Identifier: GPL-2.0-or-later
// The program in a real GTK window under X, with the real mplayer beside it.
//   window_bench open FILE RUNS     Open to the first frame, against a bare identify run, the
//                                   bare player drawing its own window and mpv's cold start;
//                                   this process's resident memory while it plays
//   window_bench cpu FILE SECONDS RUNS
//                                   this process's CPU time while the file plays
//   window_bench startup PROGRAM RUNS
//                                   the program's start to its window mapped
// The same pixel test everywhere: the first pixel that is neither black nor the idle colour.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BarePlayer.h"
#include "BenchSupport.h"
#include "PlayForm.h"
#include "PlayerContract.h"
#include "XDriver.h"
// clang-format off
// After the layer's headers: GLib defines TRUE and FALSE as macros.
#include <glib.h>
// clang-format on

namespace {

using bench::Clock;

constexpr auto Patience = std::chrono::seconds(20);

unsigned long Xid(HWND handle) { return reinterpret_cast<unsigned long>(handle); }

// A colour of the layer (red in the low byte) as the driver reads pixels.
xdriver::Rgb RgbOf(TColor c) {
  const auto v = static_cast<int>(c);
  return xdriver::Rgb{v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
}

// The program's managed window once it is viewable, or 0.
xdriver::XWindow ViewableWindowOf(xdriver::Driver& x, pid_t pid) {
  const xdriver::XWindow window = x.FindWindowByPid(pid, Clock::duration::zero());
  return window != 0 && x.Viewable(window) ? window : 0;
}

// Pumps the window's messages until the condition holds; false after Patience.
bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = Clock::now() + Patience;
  while (Clock::now() < end) {
    Application->ProcessMessages();
    if (condition()) return true;
  }
  return false;
}

// A program's start to the first picture in a window of its own.
double FirstPictureOfOwnWindow(xdriver::Driver& x, const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = bench::Spawn(args);
  double ms = -1;
  unsigned long window = 0;
  const auto end = start + Patience;
  while (Clock::now() < end) {
    if (window == 0) window = ViewableWindowOf(x, pid);
    if (window != 0 && x.ShowsPicture(window, xdriver::Rgb{})) {
      ms = bench::Milliseconds(Clock::now() - start);
      break;
    }
  }
  bench::End(pid);
  return ms;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "window_bench: %s\n", what.c_str());
  std::exit(1);
}

// The program's window, shown and mapped.
void ShowForm(xdriver::Driver& x) {
  Application->Initialize();
  Application->SetTitle(u"Vidorra");
  Application->CreateForm(PlayForm);
  PlayForm->Show();
  if (!PumpUntil([&] { return x.Viewable(Xid(PlayForm->Handle())); })) {
    Fail("the window was not mapped");
  }
}

// PlayFile to the first picture in the window; false when none came.
bool PlayToFirstPicture(xdriver::Driver& x, const std::string& file, double& ms) {
  const xdriver::Rgb idle = RgbOf(PlayForm->FSavedColor);
  const auto start = Clock::now();
  PlayForm->PlayFile(Utf8ToString(file));
  const bool shown = PumpUntil([&] { return x.ShowsPicture(Xid(PlayForm->Handle()), idle); });
  ms = bench::Milliseconds(Clock::now() - start);
  return shown && PlayerProcess != nullptr;
}

void Stop() {
  PlayForm->StopPlayback();
  PumpUntil([] { return bench::RunningChildren().empty(); });
}

int Open(const std::string& file, int runs) {
  xdriver::Driver x;
  ShowForm(x);
  const std::string player = StringToUtf8(PlayerExePath(AppDir));
  // The play run's options, without the window: the bare player draws a window of its own.
  const std::vector<std::string> bare = bench::BarePlayArgs(player, file);

  bench::Series open, identify, play, mpv, resident;
  for (int run = 0; run <= runs; ++run) {
    double ms = 0;
    if (!PlayToFirstPicture(x, file, ms)) Fail("no picture in the window");
    const long kib = bench::OwnResidentKiB();
    Stop();

    const auto start = Clock::now();
    bench::Wait(bench::Spawn(bench::BareIdentifyArgs(player, file)));
    const double identifyMs = bench::Milliseconds(Clock::now() - start);
    const double playMs = FirstPictureOfOwnWindow(x, bare);
    const double mpvMs = FirstPictureOfOwnWindow(x, {"mpv", "--no-config", file});
    if (playMs < 0) Fail("the bare player showed no picture");
    // Run 0 warms the caches and is not counted.
    if (run == 0) continue;
    open.Add(ms);
    resident.Add(static_cast<double>(kib) / 1024.0);
    identify.Add(identifyMs);
    play.Add(playMs);
    if (mpvMs >= 0) mpv.Add(mpvMs);
  }
  std::printf("Open to the first frame (%d runs)\n", runs);
  bench::Print("PlayFile to the first picture", open);
  bench::Print("bare identify run", identify);
  bench::Print("bare player, own window, to the first picture", play);
  bench::Print("mpv cold start to the first picture", mpv);
  bench::PrintRatio("Open / (identify + bare play)", open.Median(),
                    identify.Median() + play.Median(), "<= 1.10");
  bench::PrintRatio("Open / mpv", open.Median(), mpv.Median(), "< 1");
  bench::Print("resident memory while playing (in process)", resident, "MiB");
  Application->DestroyForms();
  return 0;
}

int Cpu(const std::string& file, int seconds, int runs) {
  xdriver::Driver x;
  ShowForm(x);
  bench::Series own, player;
  for (int run = 0; run < runs; ++run) {
    double ms = 0;
    if (!PlayToFirstPicture(x, file, ms)) Fail("no picture in the window");
    const std::vector<pid_t> children = bench::RunningChildren();
    const double ownBefore = bench::OwnCpuMs();
    const double playerBefore = children.empty() ? 0 : bench::ProcessCpuMs(children.front());
    // The program's own loop, idle but for what the window system sends it.
    bool done = false;
    g_timeout_add_seconds(
        static_cast<guint>(seconds),
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    own.Add(bench::OwnCpuMs() - ownBefore);
    if (!children.empty()) {
      // An ended player has no figure left to read: the video must outlast the measurement.
      const std::vector<pid_t> running = bench::RunningChildren();
      if (std::find(running.begin(), running.end(), children.front()) == running.end()) {
        Fail("the player ended before the measurement did: the video is too short");
      }
      player.Add(bench::ProcessCpuMs(children.front()) - playerBefore);
    }
    Stop();
  }
  std::printf("CPU time while playing for %d s (%d runs)\n", seconds, runs);
  bench::Print("the program", own);
  bench::Print("the player (for comparison)", player);
  Application->DestroyForms();
  return 0;
}

int Startup(const std::string& program, int runs) {
  xdriver::Driver x;
  bench::Series mapped, resident;
  for (int run = 0; run <= runs; ++run) {
    const auto start = Clock::now();
    const pid_t pid = bench::Spawn({program});
    double ms = -1;
    const auto end = start + Patience;
    while (Clock::now() < end) {
      if (ViewableWindowOf(x, pid) != 0) {
        ms = bench::Milliseconds(Clock::now() - start);
        break;
      }
    }
    const long kib = bench::ResidentKiB(pid);
    bench::End(pid);
    if (ms < 0) Fail("the program's window was not mapped");
    if (run == 0) continue;
    mapped.Add(ms);
    resident.Add(static_cast<double>(kib) / 1024.0);
  }
  std::printf("Start-up (%d runs)\n", runs);
  bench::Print("start to the window mapped", mapped);
  bench::Print("resident memory, window just mapped", resident, "MiB");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "open") return Open(args[1], std::atoi(args[2].c_str()));
  if (args.size() == 4 && args[0] == "cpu") {
    return Cpu(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
  }
  if (args.size() == 3 && args[0] == "startup") {
    return Startup(args[1], std::atoi(args[2].c_str()));
  }
  std::fprintf(stderr, "usage: %s open FILE RUNS | cpu FILE SECONDS RUNS | startup PROGRAM RUNS\n",
               argv[0]);
  return 2;
}
