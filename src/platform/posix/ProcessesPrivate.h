// SPDX-License-Identifier: GPL-2.0-or-later
// What the POSIX process and pipe services share, internal to them: the error code, descriptor
// helpers, the handle registry and the look at a child's end.
//
// A HANDLE points at one of our objects. Every call looks it up in the registry first, so a null,
// stale or foreign handle fails with ERROR_INVALID_HANDLE instead of being dereferenced.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "../WinApi.h"

namespace posix {

// ---- Errors (Errors.cpp) ----

extern thread_local DWORD tLastError;
// Sets the last error and returns FALSE.
BOOL Fail(DWORD error);
DWORD ErrorFromErrno(int error);

// ---- Descriptors ----

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : FFd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return FFd; }
  void Reset(int fd = -1) {
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
  }

 private:
  int FFd = -1;
};

// A descriptor of ours never sits on 0-2, where a child's standard descriptors go.
inline int AboveStandard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// ---- The handle registry (Handles.cpp) ----

enum class Kind { PipeRead, PipeWrite, Process, Thread };

struct Object {
  explicit Object(Kind kind) : FKind(kind) {}
  virtual ~Object() = default;
  const Kind FKind;
};

struct PipeEnd : Object {
  PipeEnd(Kind kind, int fd, bool inheritable) : Object(kind), FFd(fd), FInheritable(inheritable) {}
  UniqueFd FFd;
  // Only marks the end as one that may be given to a child as a standard handle: every
  // descriptor of ours is close-on-exec.
  const bool FInheritable;
};

struct Process : Object {
  explicit Process(pid_t pid) : Object(Kind::Process), FPid(pid) {}
  const pid_t FPid;
  bool FEnded = false;
  DWORD FExitCode = STILL_ACTIVE;
};

// Only there to be closed: nothing here waits on or reads a thread.
struct Thread : Object {
  Thread() : Object(Kind::Thread) {}
};

struct Registry {
  std::mutex FLock;
  std::unordered_map<HANDLE, std::shared_ptr<Object>> FObjects;
  // Children whose handle was closed while they ran; reaped without waiting once they end.
  std::vector<pid_t> FOrphans;
};

// Never destroyed: handles may still be closed from other objects' destructors at exit.
Registry& Objects();
HANDLE Add(Registry& registry, std::shared_ptr<Object> object);
std::shared_ptr<Object> FindLocked(Registry& registry, HANDLE handle);
// The pipe end behind handle, or nullptr.
std::shared_ptr<PipeEnd> FindPipe(HANDLE handle);
// Reaps the orphans that have ended, without waiting.
void ReapOrphansLocked(Registry& registry);
void ReapOrphans();

// ---- A child's end (Wait.cpp) ----

// waitpid, again after a signal.
pid_t WaitPid(pid_t pid, int* status, int options);
// A child killed by a signal reads as 128 + the signal's number, as shells report it.
DWORD ExitCodeOf(int status);
// Notes, without waiting, whether the child has ended, and its code.
void Poll(Process& process);

}  // namespace posix
