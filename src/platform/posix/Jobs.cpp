// SPDX-License-Identifier: GPL-2.0-or-later
// Jobs: a group of children that ends with its last handle. On the program's own end every
// child has the parent-death signal (Spawn.cpp), so a program killed outright takes its children
// with it, as Windows ends a kill-on-close job then; and a guardian process ends what they
// started in their process groups.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>

#include "HandleObjects.h"

using namespace posix;

namespace {

// More groups than a program ever has at once; one told of when the table is full takes the
// place of one that has ended already.
constexpr int GuardedGroups = 64;

// The guardian's whole life, in a child of a child of this program: only calls that are safe
// after fork in a program with threads. Its own process group, deaf to the signals a terminal or
// a session sends, and holding no descriptor of ours but its pipe's read end; it ends the groups
// once every write end has gone, which is when this program has ended or let go of the job.
[[noreturn]] void Guard(int readFd, int maxFd) {
  ::prctl(PR_SET_NAME, "vidorra-guard");
  ::setpgid(0, 0);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    ::sigaction(signal, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (readFd != 3 && ::dup2(readFd, 3) < 0) ::_exit(1);
  if (::syscall(SYS_close_range, 4U, ~0U, 0U) != 0) {
    for (int fd = 4; fd <= maxFd; ++fd) ::close(fd);
  }
  ::close(0);
  ::close(1);
  ::close(2);

  pid_t groups[GuardedGroups];
  int count = 0;
  for (;;) {
    std::int32_t message = 0;
    const ssize_t n = ::read(3, &message, sizeof message);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof message)) break;
    if (message < 0) {
      for (int i = 0; i < count; ++i) {
        if (groups[i] == -message) groups[i] = groups[--count];
      }
      continue;
    }
    if (count == GuardedGroups) {
      for (int i = 0; i < count; ++i) {
        if (::kill(-groups[i], 0) != 0 && errno == ESRCH) groups[i--] = groups[--count];
      }
    }
    if (count < GuardedGroups) groups[count++] = message;
  }
  for (int i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
  ::_exit(0);
}

// A guardian of its own for a kill-on-close job, or nullptr when none can be started. It is no
// child of this program (its parent ends at once and is reaped here), so nothing need reap it.
std::shared_ptr<Guardian> StartGuardian() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  UniqueFd readEnd(fds[0]);
  auto guardian = std::make_shared<Guardian>();
  guardian->FWrite.Reset(AboveStandard(fds[1]));
  if (guardian->FWrite.Get() < 0) return nullptr;
  struct rlimit limit {};
  const int maxFd = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < (1U << 16)
                        ? static_cast<int>(limit.rlim_cur)
                        : 1 << 16;
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t parent = ::fork();
  if (parent == 0) {
    ::close(guardian->FWrite.Get());
    if (::fork() == 0) Guard(readEnd.Get(), maxFd);
    ::_exit(0);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (parent < 0) return nullptr;
  WaitPid(parent, nullptr, 0);
  return guardian;
}

}  // namespace

void Guardian::Tell(pid_t group) const {
  const auto message = static_cast<std::int32_t>(group);
  WriteNoSignal(FWrite.Get(), &message, sizeof message);
}

void Job::HandleClosedLocked() {
  FGuardian.reset();
  if (!FKillOnClose) return;
  for (const std::weak_ptr<Process>& member : FMembers) {
    if (const std::shared_ptr<Process> child = member.lock()) KillLocked(*child);
  }
}

HANDLE CreateJobObjectW(SECURITY_ATTRIBUTES* /*attributes*/, LPCWSTR name) {
  // A named job would be shared with other programs; nothing here shares one.
  if (name != nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  return Add(registry, std::make_shared<Job>());
}

BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD length) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  const std::shared_ptr<Object> object = FindLocked(registry, job);
  if (!object || object->FKind != Kind::Job) return Fail(ERROR_INVALID_HANDLE);
  if (infoClass != JobObjectExtendedLimitInformation || info == nullptr ||
      length != sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const DWORD flags = static_cast<const JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(info)
                          ->BasicLimitInformation.LimitFlags;
  // A limit that is not kept here must not read as set.
  if ((flags & ~JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0) return Fail(ERROR_INVALID_PARAMETER);
  auto& limited = static_cast<Job&>(*object);
  limited.FKillOnClose = (flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
  // Started now rather than with the first member, so that the job holds its descriptor from the
  // start. Without a guardian only what the program started itself ends with it.
  if (limited.FKillOnClose && !limited.FGuardian) limited.FGuardian = StartGuardian();
  return TRUE;
}

BOOL AssignProcessToJobObject(HANDLE job, HANDLE process) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  const std::shared_ptr<Object> group = FindLocked(registry, job);
  const std::shared_ptr<Object> child = FindLocked(registry, process);
  if (!group || group->FKind != Kind::Job || !child || child->FKind != Kind::Process) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  auto& joined = static_cast<Job&>(*group);
  auto& members = joined.FMembers;
  // Members that are gone are dropped, so a job that lives long does not grow.
  std::erase_if(members, [](const std::weak_ptr<Process>& member) { return member.expired(); });
  const auto member = std::static_pointer_cast<Process>(child);
  members.push_back(member);
  Poll(*member);
  if (joined.FKillOnClose && joined.FGuardian && !member->FEnded && !member->FGuardian) {
    member->FGuardian = joined.FGuardian;
    joined.FGuardian->Tell(member->FPid);
  }
  return TRUE;
}
