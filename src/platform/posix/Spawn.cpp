// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a child: the command line split by the Windows rules, the program found without a
// shell, only the given standard handles passed on.
#include <fcntl.h>
#include <signal.h>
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
#include "ProcessesPrivate.h"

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
  int FMaxFd = 1024;
};

enum class Stage : int { Setup, Directory, Exec };
struct ChildFailure {
  Stage FStage;
  int FError;
};

[[noreturn]] void ReportAndExit(int errorFd, Stage stage) {
  const ChildFailure failure{stage, errno};
  while (::write(errorFd, &failure, sizeof failure) < 0 && errno == EINTR) {
  }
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

[[noreturn]] void RunChild(const ChildPlan& plan, int errorFd) {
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

  if (plan.FNewSession) ::setsid();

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
  // Nothing else reaches the child; the error pipe closes itself on exec.
  CloseRange(3, errorFd - 1, plan.FMaxFd);
  CloseRange(errorFd + 1, ~0U >> 1, plan.FMaxFd);

  if (!plan.FDirectory.empty() && ::chdir(plan.FDirectory.c_str()) != 0) {
    ReportAndExit(errorFd, Stage::Directory);
  }
  ::execve(plan.FPath.c_str(), plan.FArgv.data(), environ);
  ReportAndExit(errorFd, Stage::Exec);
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

void ReapOrphansAtExit() { ReapOrphans(); }

}  // namespace

// The process and thread attributes mean nothing here. NORMAL_PRIORITY_CLASS and the window
// flags of the start-up record are accepted and have no effect.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                    SECURITY_ATTRIBUTES* /*processAttributes*/,
                    SECURITY_ATTRIBUTES* /*threadAttributes*/, BOOL inheritHandles,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInformation) {
  static std::once_flag atExit;
  std::call_once(atExit, [] {
    Objects();
    std::atexit(ReapOrphansAtExit);
  });
  ReapOrphans();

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
  UniqueFd errorWrite(AboveStandard(errorPipe[1]));
  if (errorWrite.Get() < 0) return Fail(ERROR_TOO_MANY_OPEN_FILES);

  // No signal handler of ours may run in the child before it has reset them.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) RunChild(plan, errorWrite.Get());
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return Fail(ErrorFromErrno(forkError));

  errorWrite.Reset();
  ChildFailure failure{};
  ssize_t n;
  do {
    n = ::read(errorRead.Get(), &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    // The child has exited already; reaping it leaves no zombie.
    WaitPid(pid, nullptr, 0);
    switch (failure.FStage) {
      case Stage::Directory:
        return Fail(ERROR_DIRECTORY);
      case Stage::Exec:
        return Fail(failure.FError == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND);
      case Stage::Setup:
        break;
    }
    return Fail(ErrorFromErrno(failure.FError));
  }

  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  processInformation->hProcess = Add(registry, std::make_shared<Process>(pid));
  processInformation->hThread = Add(registry, std::make_shared<Thread>());
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}
