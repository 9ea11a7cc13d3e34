// SPDX-License-Identifier: GPL-2.0-or-later
// What the POSIX process and pipe services share, internal to them: the error code, descriptor
// helpers, the objects behind the handles and their registry, and the look at a child's end.
//
// Every child is watched by a thread of its own that reaps it the moment it ends, so no ended
// child stays a zombie until the program next asks about it; its exit code is kept here. Each
// child leads a process group of its own, and what it started in that group ends with it.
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
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }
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

// One write, again after a signal; a pipe nobody reads fails it with EPIPE instead of raising
// SIGPIPE in this program (Pipes.cpp).
ssize_t WriteNoSignal(int fd, const void* data, std::size_t size);

// ---- The handle registry (Handles.cpp) ----

enum class Kind { PipeRead, PipeWrite, Process, Thread, Job };

struct Object {
  explicit Object(Kind kind) : FKind(kind) {}
  virtual ~Object() = default;
  // Its handle has just been closed, with the registry's lock held.
  virtual void HandleClosedLocked() {}
  const Kind FKind;
};

struct PipeEnd : Object {
  PipeEnd(Kind kind, int fd, bool inheritable) : Object(kind), FFd(fd), FInheritable(inheritable) {}
  UniqueFd FFd;
  // Only marks the end as one that may be given to a child as a standard handle: every
  // descriptor of ours is close-on-exec.
  const bool FInheritable;
};

// A process of ours that ends the process groups it is told of when this program has ended: a
// program killed outright runs no code of its own, and the kernel's parent-death signal reaches
// only its own children, not what they started. Told of a group as it joins a kill-on-close job
// and as it is reaped (Jobs.cpp).
struct Guardian {
  UniqueFd FWrite;
  // A group to end, or (negative) one that has ended and must not be signalled.
  void Tell(pid_t group) const;
};

struct Process : Object {
  explicit Process(pid_t pid) : Object(Kind::Process), FPid(pid) {}
  const pid_t FPid;
  bool FEnded = false;
  DWORD FExitCode = STILL_ACTIVE;
  // Killed by TerminateProcess, which gave the code it reads as once it has ended.
  bool FTerminated = false;
  DWORD FTerminateCode = 0;
  // Of the kill-on-close job it is in; kept until it has been reaped.
  std::shared_ptr<Guardian> FGuardian;
};

// A child's main thread. Nothing waits on or reads it; a child made suspended waits for it to be
// resumed before it runs its program.
struct Thread : Object {
  Thread() : Object(Kind::Thread) {}
  // While suspended: the end the child waits to read its go from, and the end that then tells
  // whether its program could be run.
  UniqueFd FResume;
  UniqueFd FReport;
};

// A group of processes. With kill-on-close, closing its handle kills those still running and
// what they started in their process groups, and so does the program's own end (the kernel's
// parent-death signal, which every child has, and the job's guardian).
struct Job : Object {
  Job() : Object(Kind::Job) {}
  // Kills the members still running when the job is kill-on-close (Jobs.cpp).
  void HandleClosedLocked() override;
  bool FKillOnClose = false;
  std::vector<std::weak_ptr<Process>> FMembers;
  // Started with the first member; ends once its last holder has gone.
  std::shared_ptr<Guardian> FGuardian;
};

struct Registry {
  std::mutex FLock;
  std::unordered_map<HANDLE, std::shared_ptr<Object>> FObjects;
};

// Never destroyed: handles may still be closed from other objects' destructors at exit.
Registry& Objects();
HANDLE Add(Registry& registry, std::shared_ptr<Object> object);
std::shared_ptr<Object> FindLocked(Registry& registry, HANDLE handle);
// The pipe end behind handle, or nullptr.
std::shared_ptr<PipeEnd> FindPipe(HANDLE handle);

// ---- A child's end (Wait.cpp) ----

// waitpid, again after a signal.
pid_t WaitPid(pid_t pid, int* status, int options);
// A child killed by a signal reads as 128 + the signal's number, as shells report it.
DWORD ExitCodeOf(int status);
// Notes, without waiting, whether the child has ended, and its code. Then kills what is left of
// its process group and reaps it; called with the registry's lock held, which is what keeps a
// reaped pid from being signalled.
void Poll(Process& process);
// Starts the thread that reaps the child as soon as it ends.
void Watch(const std::shared_ptr<Process>& process);
// Kills a child that still runs, and its process group, without reaping it (its watch does);
// the lock is held.
void KillLocked(Process& process);

// ---- File aliases (System.cpp) ----

// Descriptors that every child started while they are open finds at 3, 4, ...: slot i at 3 + i,
// -1 for a slot given back. Each is close-on-exec here; only the child's copy stays open.
struct AliasTable {
  std::mutex FLock;
  std::vector<int> FSlots;
};
// Never destroyed, as the registry.
AliasTable& Aliases();
// The first descriptor number a child's aliases leave free.
constexpr int FirstAliasFd = 3;

}  // namespace posix
