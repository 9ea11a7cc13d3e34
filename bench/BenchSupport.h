// SPDX-License-Identifier: GPL-2.0-or-later
// What the benchmarks share: timing series, starting and ending other programs, and this
// process's own figures.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "System.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d);

// Several measurements of one thing.
class Series {
 public:
  void Add(double value) { FValues.push_back(value); }
  bool Empty() const { return FValues.empty(); }
  double Median() const;
  double Min() const;
  double Max() const;

 private:
  std::vector<double> FValues;
};

// "label  median (min .. max) unit"
void Print(const std::string& label, const Series& series, const char* unit = "ms");
// "label  a / b = ratio (goal)" from the medians.
void PrintRatio(const std::string& label, double numerator, double denominator,
                const std::string& goal);

// The probe's cost over the player's own: PlayForm's ProbeFile of file and bare timed in turns,
// RUNS times each after a warm-up run that is not counted, the order alternating so that
// neither side always comes first. Prints "TITLE (RUNS runs, W x H)", both series and the ratio
// of their medians; false as soon as one side fails (bare says why).
bool ProbeAgainstBare(const std::string& title, const std::string& bareLabel, int runs,
                      const String& file, const std::function<bool()>& bare);

// Starts the program (a path) with its output thrown away; -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& args);
// Waits for it to end; its exit status as waitpid gives it.
int Wait(pid_t pid);
// Ends it and waits.
void End(pid_t pid);

// CPU time (user + system) in milliseconds: of this process, and of another (from /proc, through
// the tests' support).
double OwnCpuMs();
double ProcessCpuMs(pid_t pid);
long OwnResidentKiB();
long ResidentKiB(pid_t pid);
// This process's children that are still running.
std::vector<pid_t> RunningChildren();

}  // namespace bench
