// SPDX-License-Identifier: GPL-2.0-or-later
#include "BenchSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "TestSupport.h"

extern char** environ;

namespace bench {

pid_t Spawn(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions are carried out in the child in the order they are added, so output must be
  // redirected before descriptor 2 is made a copy of it.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which outlive the spawn call; the list has to end
  // with a null pointer.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The call reports failure through its return value, and pid is unspecified then, so it is set
  // back to -1. A name without a slash is looked up in PATH.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so only that error repeats it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void End(pid_t pid) {
  // Spawn's -1 must not reach kill, which takes 0 and negative values as groups of processes or as
  // every process it may signal.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  Wait(pid);
}

double OwnCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double ProcessCpuMs(pid_t pid) {
  const auto stat = testsupport::ReadProcessStat(pid);
  if (!stat) return 0;
  // Ticks become milliseconds through the system's tick rate: at 100 ticks a second, 25 ticks are
  // 250 ms.
  return static_cast<double>(stat->UserTicks + stat->SystemTicks) * 1000.0 /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

long OwnResidentKiB() { return ResidentKiB(getpid()); }

long ResidentKiB(pid_t pid) { return testsupport::ResidentKiB(pid).value_or(0); }

std::vector<pid_t> RunningChildren() {
  std::vector<pid_t> running;
  for (const testsupport::ProcessStat& child :
       testsupport::ChildProcesses().value_or(std::vector<testsupport::ProcessStat>{})) {
    // State Z is a child that has ended but has not been waited for, so it is still listed.
    if (child.State != 'Z') running.push_back(static_cast<pid_t>(child.Pid));
  }
  return running;
}

}  // namespace bench
