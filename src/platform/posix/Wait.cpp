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
#include <optional>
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
  // Looked at without reaping first: while the ended child is unreaped its pid, and so its
  // group's id, cannot be anybody else's, and what it started in the group is ended now.
  siginfo_t info{};
  int looked;
  do {
    looked = ::waitid(P_PID, static_cast<id_t>(process.FPid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (looked < 0 && errno == EINTR);
  if (looked == 0 && info.si_pid == 0) return;
  if (looked == 0) ::kill(-process.FPid, SIGKILL);
  int status = 0;
  const pid_t result = WaitPid(process.FPid, &status, WNOHANG);
  if (result == 0) return;
  process.FEnded = true;
  // Without a status somebody else reaped it (SIGCHLD ignored); its code is lost.
  const bool reaped = result == process.FPid;
  if (process.FGuardian) {
    process.FGuardian->Tell(-process.FPid);
    process.FGuardian.reset();
  }
  const bool killed = !reaped || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // A child that ended by itself before it was terminated keeps its own code.
  if (process.FTerminated && killed) {
    process.FExitCode = process.FTerminateCode;
  } else {
    process.FExitCode = reaped ? ExitCodeOf(status) : 1;
  }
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
  if (process.FEnded) return;
  ::kill(-process.FPid, SIGKILL);
  ::kill(process.FPid, SIGKILL);
}

}  // namespace posix

using namespace posix;

namespace {

// How long TerminateProcess waits for the child it killed. One that can die is gone within
// milliseconds, even one that has gigabytes to give back; a user does not see a pause this long.
constexpr std::chrono::milliseconds TerminateGrace(200);

// Until the child has ended, or the limit is up; whether it has ended. Polls under the lock, a
// little less often the longer it takes, so an end is seen within 10 ms.
bool AwaitEnd(Process& child, std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::chrono::milliseconds pause(1);
  for (;;) {
    {
      Registry& registry = Objects();
      const std::lock_guard<std::mutex> lock(registry.FLock);
      Poll(child);
      if (child.FEnded) return true;
    }
    std::chrono::milliseconds next = pause;
    if (limit) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      if (elapsed >= *limit) return false;
      next = std::min(next, *limit - elapsed);
    }
    std::this_thread::sleep_for(next);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

}  // namespace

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

// As on Windows the kill is started, not waited for without limit: a child stuck in the kernel
// (a read from a file system that no longer answers) cannot end until that read returns, and
// the program must go on meanwhile. A short grace lets a child that dies at once, as nearly every
// one does, be reaped before this returns; a later end is reaped by its watch and then reads as
// the given code.
BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  std::shared_ptr<Process> child;
  {
    Registry& registry = Objects();
    const std::lock_guard<std::mutex> lock(registry.FLock);
    const std::shared_ptr<Object> object = FindLocked(registry, process);
    if (!object || object->FKind != Kind::Process) return Fail(ERROR_INVALID_HANDLE);
    child = std::static_pointer_cast<Process>(object);
    Poll(*child);
    // Once reaped its pid may belong to somebody else: never signal it again.
    if (child->FEnded) return TRUE;
    // The whole group: a helper the child started ends with it.
    const bool group = ::kill(-child->FPid, SIGKILL) == 0;
    if (::kill(child->FPid, SIGKILL) != 0 && !group && errno != ESRCH) {
      return Fail(ErrorFromErrno(errno));
    }
    child->FTerminated = true;
    child->FTerminateCode = static_cast<DWORD>(exitCode);
  }
  AwaitEnd(*child, TerminateGrace);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<Process> child;
  {
    Registry& registry = Objects();
    const std::lock_guard<std::mutex> lock(registry.FLock);
    const std::shared_ptr<Object> object = FindLocked(registry, handle);
    if (!object || object->FKind != Kind::Process) {
      tLastError = ERROR_INVALID_HANDLE;
      return WAIT_FAILED;
    }
    child = std::static_pointer_cast<Process>(object);
  }
  const bool ended = milliseconds == INFINITE
                         ? AwaitEnd(*child, std::nullopt)
                         : AwaitEnd(*child, std::chrono::milliseconds(milliseconds));
  return ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD GetTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000U +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
  return static_cast<DWORD>(milliseconds);
}
