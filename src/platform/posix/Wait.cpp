// SPDX-License-Identifier: GPL-2.0-or-later
// A child's end: its exit code, ending it, waiting for it; and the tick count.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "HandleObjects.h"

namespace posix {

pid_t WaitPid(pid_t pid, int* status, int options) {
  pid_t result;
  do {
    result = ::waitpid(pid, status, options);
  } while (result < 0 && errno == EINTR);
  return result;
}

DWORD ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128 + static_cast<DWORD>(WTERMSIG(status));
  return 1;
}

void Poll(Process& process) {
  if (process.FEnded) return;
  int status = 0;
  const pid_t result = WaitPid(process.FPid, &status, WNOHANG);
  if (result == 0) return;
  process.FEnded = true;
  // Without a status somebody else reaped it (SIGCHLD ignored); its code is lost.
  process.FExitCode = result == process.FPid ? ExitCodeOf(status) : 1;
}

void Watch(const std::shared_ptr<Process>& process) {
  std::thread([process] {
    for (;;) {
      // Waits without reaping: the pid stays this child's until it is reaped under the lock, so
      // nothing that signals it under the lock can hit a stranger that got the pid again.
      siginfo_t info{};
      const int waited =
          ::waitid(P_PID, static_cast<id_t>(process->FPid), &info, WEXITED | WNOWAIT);
      if (waited < 0 && errno == EINTR) continue;
      {
        Registry& registry = Objects();
        const std::lock_guard<std::mutex> lock(registry.FLock);
        Poll(*process);
        if (process->FEnded) return;
      }
      // Not reached while the child is ours; never spin if it is somehow.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }).detach();
}

void KillLocked(Process& process) {
  Poll(process);
  if (!process.FEnded) ::kill(process.FPid, SIGKILL);
}

}  // namespace posix

using namespace posix;

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  const std::shared_ptr<Object> object = FindLocked(registry, process);
  if (!object || object->FKind != Kind::Process) return Fail(ERROR_INVALID_HANDLE);
  if (exitCode == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  auto& child = static_cast<Process&>(*object);
  Poll(child);
  *exitCode = child.FEnded ? child.FExitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  const std::shared_ptr<Object> object = FindLocked(registry, process);
  if (!object || object->FKind != Kind::Process) return Fail(ERROR_INVALID_HANDLE);
  auto& child = static_cast<Process&>(*object);
  Poll(child);
  // Once reaped its pid may belong to somebody else: never signal it again.
  if (child.FEnded) return TRUE;
  if (::kill(child.FPid, SIGKILL) != 0 && errno != ESRCH) return Fail(ErrorFromErrno(errno));
  int status = 0;
  const pid_t result = WaitPid(child.FPid, &status, 0);
  child.FEnded = true;
  // A child that ended by itself just before keeps its own code.
  const bool killed = result != child.FPid || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  child.FExitCode = killed ? static_cast<DWORD>(exitCode) : ExitCodeOf(status);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::chrono::milliseconds pause(1);
  for (;;) {
    {
      Registry& registry = Objects();
      const std::lock_guard<std::mutex> lock(registry.FLock);
      const std::shared_ptr<Object> object = FindLocked(registry, handle);
      if (!object || object->FKind != Kind::Process) {
        tLastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
      }
      auto& child = static_cast<Process&>(*object);
      Poll(child);
      if (child.FEnded) return WAIT_OBJECT_0;
    }
    std::chrono::milliseconds next = pause;
    if (milliseconds != INFINITE) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      const std::chrono::milliseconds limit(milliseconds);
      if (elapsed >= limit) return WAIT_TIMEOUT;
      next = std::min(next, limit - elapsed);
    }
    std::this_thread::sleep_for(next);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

DWORD GetTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000U +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
  return static_cast<DWORD>(milliseconds);
}
