// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a child: the command line split by the Windows rules, the program found without a
// shell, only the given standard handles and the open file aliases passed on, in a process group
// of its own; and resuming one made suspended.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../CommandLine.h"
#include "HandleObjects.h"

extern char** environ;

namespace {

using namespace posix;

// Everything the child needs, made before fork: between fork and exec the child may only make
// async-signal-safe calls, since the parent can have other threads.
struct ChildPlan {
  std::string FPath;
  std::vector<std::string> FArguments;
  std::vector<char*> FArgv;
  std::string FDirectory;
  bool FUseStandard = false;
  int FStandard[3] = {-1, -1, -1};  // -1: /dev/null
  bool FNewSession = false;
  bool FSuspended = false;
  // The file aliases open now, by slot (-1: none), and room for their copies.
  std::vector<int> FAliases;
  std::vector<int> FAliasCopies;
  pid_t FParent = 0;
  int FMaxFd = 1024;
};

// Ready: a suspended child has done everything but run its program, and waits for its go.
enum class Stage : int { Setup, Directory, Exec, Ready };
struct ChildFailure {
  Stage FStage;
  int FError;
};

void Report(int errorFd, Stage stage, int error) {
  const ChildFailure failure{stage, error};
  while (::write(errorFd, &failure, sizeof failure) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void ReportAndExit(int errorFd, Stage stage) {
  Report(errorFd, stage, errno);
  ::_exit(127);
}

void CloseRange(int first, int last, int maxFd) {
  if (first > last) return;
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0) ==
      0) {
    return;
  }
#endif
  for (int fd = first; fd <= std::min(last, maxFd); ++fd) ::close(fd);
}

// The plan is the child's own copy, and its alias copies are written into it.
[[noreturn]] void RunChild(ChildPlan& plan, int errorFd, int resumeFd) {
  // No child outlives the program, even one killed outright: the kernel ends the child then.
  // It does so when the thread that started the child ends, so children are started from the
  // thread that lives as long as the program, the UI thread. A parent that ended before this was
  // set has already handed the child to another.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ReportAndExit(errorFd, Stage::Setup);
  if (::getppid() != plan.FParent) ::_exit(127);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  // A group of its own either way, so that ending it ends whatever it started in the group.
  if (plan.FNewSession) {
    ::setsid();
  } else if (::setpgid(0, 0) != 0) {
    ReportAndExit(errorFd, Stage::Setup);
  }

  const int nullFd = AboveStandard(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (nullFd < 0) ReportAndExit(errorFd, Stage::Setup);
  if (plan.FUseStandard) {
    // Copies above 2 first, so that no dup2 below overwrites a source still to be used.
    int sources[3];
    for (int i = 0; i < 3; ++i) {
      sources[i] = plan.FStandard[i] < 0 ? nullFd : ::fcntl(plan.FStandard[i], F_DUPFD_CLOEXEC, 3);
      if (sources[i] < 0) ReportAndExit(errorFd, Stage::Setup);
    }
    for (int i = 0; i < 3; ++i) {
      if (::dup2(sources[i], i) < 0) ReportAndExit(errorFd, Stage::Setup);
    }
  }
  // A standard descriptor that is closed, or one of ours that exec would close, becomes
  // /dev/null: a child never starts with a hole at 0-2.
  for (int i = 0; i < 3; ++i) {
    const int flags = ::fcntl(i, F_GETFD);
    if ((flags < 0 || (flags & FD_CLOEXEC) != 0) && ::dup2(nullFd, i) < 0) {
      ReportAndExit(errorFd, Stage::Setup);
    }
  }
  // Nothing else reaches the child but the file aliases, each at its slot above the standard
  // descriptors; the error pipe closes itself on exec. The resume pipe, when there is one, sits
  // right above it. The aliases are copied first, above where anything moves, so that no dup2
  // below overwrites one still to be used.
  const int aliases = static_cast<int>(plan.FAliases.size());
  const int above = std::max(errorFd, resumeFd) + 2;
  for (std::size_t i = 0; i < plan.FAliases.size(); ++i) {
    const int source = plan.FAliases[i];
    plan.FAliasCopies[i] = source < 0 ? -1 : ::fcntl(source, F_DUPFD_CLOEXEC, above);
    if (source >= 0 && plan.FAliasCopies[i] < 0) ReportAndExit(errorFd, Stage::Setup);
  }
  if (resumeFd >= 0 && resumeFd != errorFd + 1) {
    if (::dup2(resumeFd, errorFd + 1) < 0) ReportAndExit(errorFd, Stage::Setup);
    resumeFd = errorFd + 1;
  }
  for (int i = 0; i < aliases; ++i) {
    const int copy = plan.FAliasCopies[static_cast<std::size_t>(i)];
    if (copy < 0) {
      ::close(FirstAliasFd + i);
    } else if (::dup2(copy, FirstAliasFd + i) < 0) {
      ReportAndExit(errorFd, Stage::Setup);
    }
  }
  CloseRange(FirstAliasFd + aliases, errorFd - 1, plan.FMaxFd);
  CloseRange(std::max(errorFd, resumeFd) + 1, ~0U >> 1, plan.FMaxFd);

  if (!plan.FDirectory.empty() && ::chdir(plan.FDirectory.c_str()) != 0) {
    ReportAndExit(errorFd, Stage::Directory);
  }
  if (plan.FSuspended) {
    Report(errorFd, Stage::Ready, 0);
    char go = 0;
    ssize_t n;
    do {
      n = ::read(resumeFd, &go, 1);
    } while (n < 0 && errno == EINTR);
    // Its thread's handle closed without a go: the child never runs.
    if (n != 1) ::_exit(127);
    ::close(resumeFd);
  }
  ::execve(plan.FPath.c_str(), plan.FArgv.data(), environ);
  ReportAndExit(errorFd, Stage::Exec);
}

// The descriptor moved to lowest or above, close-on-exec; -1 when there is no room.
int MoveAbove(int fd, int lowest) {
  if (fd < 0 || fd >= lowest) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest);
  ::close(fd);
  return moved;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string directory(4096, '\0');
  if (::getcwd(directory.data(), directory.size()) == nullptr) return path;
  directory.resize(directory.find('\0'));
  return directory + "/" + path;
}

bool IsRunnableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// As execvp finds a program, but without ever handing a file to the shell. Relative paths are
// made absolute here, so they mean the parent's directory as on Windows, not the child's.
bool ResolveProgram(const std::string& program, bool exactPath, std::string& path) {
  if (program.empty()) return false;
  if (exactPath || program.find('/') != std::string::npos) {
    path = Absolute(program);
    return true;
  }
  const char* search = std::getenv("PATH");
  const std::string directories = search != nullptr ? search : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = directories.find(':', start);
    // Built by append: GCC 12 at -O2 warns falsely (-Wrestrict) on string operator+ here.
    std::string candidate = directories.substr(start, colon - start);
    if (candidate.empty()) candidate.push_back('.');
    candidate.push_back('/');
    candidate.append(program);
    if (IsRunnableFile(candidate)) {
      path = Absolute(candidate);
      return true;
    }
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

int MaxFd() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > 1 << 20) {
    return 1 << 16;
  }
  return static_cast<int>(limit.rlim_cur);
}

// What the child reported on its error pipe before its program ran; FALSE with the error set.
BOOL StartFailed(const ChildFailure& failure) {
  switch (failure.FStage) {
    case Stage::Directory:
      return Fail(ERROR_DIRECTORY);
    case Stage::Exec:
      return Fail(failure.FError == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND);
    case Stage::Setup:
    case Stage::Ready:
      break;
  }
  return Fail(ErrorFromErrno(failure.FError));
}

// One record from the child, or 0 bytes once its program runs (the pipe closes on exec).
ssize_t ReadReport(int fd, ChildFailure& failure) {
  ssize_t n;
  do {
    n = ::read(fd, &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

// The process and thread attributes mean nothing here. NORMAL_PRIORITY_CLASS and the window
// flags of the start-up record are accepted and have no effect. CREATE_SUSPENDED holds the child
// before it runs its program, until ResumeThread.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                    SECURITY_ATTRIBUTES* /*processAttributes*/,
                    SECURITY_ATTRIBUTES* /*threadAttributes*/, BOOL inheritHandles,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInformation) {
  if (commandLine == nullptr || commandLine[0] == 0 || startupInfo == nullptr ||
      processInformation == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // The child gets this program's environment; a block of another is not translated here.
  if (environment != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::size_t length = 0;
  while (length <= MaxCommandLineLength && commandLine[length] != 0) ++length;
  if (length > MaxCommandLineLength) return Fail(ERROR_FILENAME_EXCED_RANGE);

  ChildPlan plan;
  const std::vector<String> arguments = SplitCommandLine(String(commandLine, length));
  for (const String& argument : arguments) plan.FArguments.push_back(StringToFileName(argument));
  for (std::string& argument : plan.FArguments) plan.FArgv.push_back(argument.data());
  plan.FArgv.push_back(nullptr);
  const std::string program =
      applicationName != nullptr ? StringToFileName(String(applicationName)) : plan.FArguments[0];
  if (!ResolveProgram(program, applicationName != nullptr, plan.FPath)) {
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  if (currentDirectory != nullptr) {
    plan.FDirectory = StringToFileName(String(currentDirectory));
    if (plan.FDirectory.empty()) return Fail(ERROR_DIRECTORY);
  }
  plan.FNewSession = (creationFlags & DETACHED_PROCESS) != 0;
  plan.FSuspended = (creationFlags & CREATE_SUSPENDED) != 0;
  plan.FParent = ::getpid();
  plan.FMaxFd = MaxFd();

  // Held until the child has its copies, so no standard handle closes under it.
  std::shared_ptr<PipeEnd> standard[3];
  plan.FUseStandard = (startupInfo->dwFlags & STARTF_USESTDHANDLES) != 0;
  if (plan.FUseStandard) {
    const HANDLE given[3] = {startupInfo->hStdInput, startupInfo->hStdOutput,
                             startupInfo->hStdError};
    for (int i = 0; i < 3; ++i) {
      if (given[i] == nullptr) continue;
      standard[i] = FindPipe(given[i]);
      if (!standard[i]) return Fail(ERROR_INVALID_HANDLE);
      // A handle the child may not inherit does not reach it, as on Windows.
      if (inheritHandles && standard[i]->FInheritable) plan.FStandard[i] = standard[i]->FFd.Get();
    }
  }

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return Fail(ErrorFromErrno(errno));
  UniqueFd errorRead(errorPipe[0]);
  // Held from here until the fork, so that no alias closes before the child has its copy.
  AliasTable& aliasTable = Aliases();
  std::unique_lock<std::mutex> aliasLock(aliasTable.FLock);
  plan.FAliases = aliasTable.FSlots;
  plan.FAliasCopies.assign(plan.FAliases.size(), -1);
  // The child's own descriptors lie above its alias slots.
  const int lowest = FirstAliasFd + static_cast<int>(plan.FAliases.size());
  UniqueFd errorWrite(MoveAbove(errorPipe[1], lowest));
  if (errorWrite.Get() < 0) return Fail(ERROR_TOO_MANY_OPEN_FILES);
  UniqueFd resumeRead;
  UniqueFd resumeWrite;
  if (plan.FSuspended) {
    int resumePipe[2];
    if (::pipe2(resumePipe, O_CLOEXEC) != 0) return Fail(ErrorFromErrno(errno));
    resumeRead.Reset(MoveAbove(resumePipe[0], lowest));
    resumeWrite.Reset(resumePipe[1]);
    if (resumeRead.Get() < 0) return Fail(ERROR_TOO_MANY_OPEN_FILES);
  }

  // No signal handler of ours may run in the child before it has reset them.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) RunChild(plan, errorWrite.Get(), resumeRead.Get());
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  aliasLock.unlock();
  if (pid < 0) return Fail(ErrorFromErrno(forkError));

  errorWrite.Reset();
  resumeRead.Reset();
  ChildFailure failure{};
  const ssize_t n = ReadReport(errorRead.Get(), failure);
  if (n > 0 && failure.FStage != Stage::Ready) {
    // The child has exited already; reaping it leaves no zombie.
    WaitPid(pid, nullptr, 0);
    return StartFailed(failure);
  }

  auto child = std::make_shared<Process>(pid);
  auto thread = std::make_shared<Thread>();
  if (plan.FSuspended) {
    thread->FResume.Reset(resumeWrite.Release());
    thread->FReport.Reset(errorRead.Release());
  }
  Watch(child);
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  processInformation->hProcess = Add(registry, child);
  processInformation->hThread = Add(registry, thread);
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

// The previous suspend count: 1 for a child held by CREATE_SUSPENDED, now running its program; 0
// for one that ran already. A program that cannot be run fails here then, as CreateProcessW would
// have failed for it, and the child has ended.
DWORD ResumeThread(HANDLE handle) {
  std::shared_ptr<Thread> thread;
  {
    Registry& registry = Objects();
    const std::lock_guard<std::mutex> lock(registry.FLock);
    const std::shared_ptr<Object> object = FindLocked(registry, handle);
    if (!object || object->FKind != Kind::Thread) {
      Fail(ERROR_INVALID_HANDLE);
      return static_cast<DWORD>(-1);
    }
    thread = std::static_pointer_cast<Thread>(object);
  }
  if (thread->FResume.Get() < 0) return 0;
  // A child killed while it waited fails the go, without a SIGPIPE in this program.
  const char go = 1;
  const ssize_t written = WriteNoSignal(thread->FResume.Get(), &go, 1);
  thread->FResume.Reset();
  ChildFailure failure{};
  const ssize_t n = ReadReport(thread->FReport.Get(), failure);
  thread->FReport.Reset();
  if (written != 1 || n > 0) {
    if (written != 1) tLastError = ERROR_GEN_FAILURE;
    if (n > 0) StartFailed(failure);
    return static_cast<DWORD>(-1);
  }
  return 1;
}
