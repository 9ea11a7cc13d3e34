// Processes and anonymous pipes with the Win32 meaning, over POSIX.
//
// A HANDLE points at one of our objects. Every call looks it up in a registry first, so a null,
// stale or foreign handle fails with ERROR_INVALID_HANDLE instead of being dereferenced.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "../CommandLine.h"
#include "../WinApi.h"
#include "PosixHooks.h"

extern char** environ;

namespace {

thread_local DWORD tLastError = 0;

BOOL Fail(DWORD error) {
  tLastError = error;
  return FALSE;
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_GEN_FAILURE;
  }
}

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
int AboveStandard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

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
Registry& Objects() {
  union Holder {
    Holder() : FRegistry() {}
    ~Holder() {}
    Registry FRegistry;
  };
  static Holder holder;
  return holder.FRegistry;
}

HANDLE Add(Registry& registry, std::shared_ptr<Object> object) {
  const HANDLE handle = object.get();
  registry.FObjects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<Object> FindLocked(Registry& registry, HANDLE handle) {
  const auto it = registry.FObjects.find(handle);
  return it == registry.FObjects.end() ? nullptr : it->second;
}

std::shared_ptr<PipeEnd> FindPipe(HANDLE handle) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  std::shared_ptr<Object> object = FindLocked(registry, handle);
  if (!object || (object->FKind != Kind::PipeRead && object->FKind != Kind::PipeWrite)) {
    return nullptr;
  }
  return std::static_pointer_cast<PipeEnd>(object);
}

pid_t WaitPid(pid_t pid, int* status, int options) {
  pid_t result;
  do {
    result = ::waitpid(pid, status, options);
  } while (result < 0 && errno == EINTR);
  return result;
}

// A child killed by a signal reads as 128 + the signal's number, as shells report it.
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

void ReapOrphansLocked(Registry& registry) {
  auto& orphans = registry.FOrphans;
  orphans.erase(std::remove_if(orphans.begin(), orphans.end(),
                               [](pid_t pid) { return WaitPid(pid, nullptr, WNOHANG) != 0; }),
                orphans.end());
}

void ReapOrphans() {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  ReapOrphansLocked(registry);
}

// ---- Starting a child ----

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

BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, SECURITY_ATTRIBUTES* attributes,
                DWORD /*size: the system's default buffer serves*/) {
  if (readPipe == nullptr || writePipe == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(ErrorFromErrno(errno));
  const bool inheritable = attributes != nullptr && attributes->bInheritHandle;
  auto readEnd = std::make_shared<PipeEnd>(Kind::PipeRead, AboveStandard(fds[0]), inheritable);
  auto writeEnd = std::make_shared<PipeEnd>(Kind::PipeWrite, AboveStandard(fds[1]), inheritable);
  if (readEnd->FFd.Get() < 0 || writeEnd->FFd.Get() < 0) return Fail(ERROR_TOO_MANY_OPEN_FILES);

  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  *readPipe = Add(registry, std::move(readEnd));
  *writePipe = Add(registry, std::move(writeEnd));
  return TRUE;
}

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

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  ReapOrphansLocked(registry);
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

// Never kills a running child, as on Windows: it is reaped later, once it has ended.
BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<Object> object;
  {
    Registry& registry = Objects();
    const std::lock_guard<std::mutex> lock(registry.FLock);
    ReapOrphansLocked(registry);
    const auto it = registry.FObjects.find(handle);
    if (it == registry.FObjects.end()) return Fail(ERROR_INVALID_HANDLE);
    object = std::move(it->second);
    registry.FObjects.erase(it);
    if (object->FKind == Kind::Process) {
      auto& child = static_cast<Process&>(*object);
      Poll(child);
      if (!child.FEnded) registry.FOrphans.push_back(child.FPid);
    }
  }
  return TRUE;
}

// Only counts what is waiting: a pipe cannot be read without consuming it, so a peek that asks
// for a copy of the bytes fails.
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, DWORD* bytesRead,
                   DWORD* totalBytesAvail, DWORD* bytesLeftThisMessage) {
  const std::shared_ptr<PipeEnd> end = FindPipe(pipe);
  if (!end) return Fail(ERROR_INVALID_HANDLE);
  if (end->FKind != Kind::PipeRead) return Fail(ERROR_ACCESS_DENIED);
  if (buffer != nullptr && bufferSize > 0) return Fail(ERROR_INVALID_PARAMETER);

  // Hang-up first, count second: once every writer has gone no byte can arrive after the count.
  pollfd poller{end->FFd.Get(), POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&poller, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return Fail(ErrorFromErrno(errno));
  int waiting = 0;
  if (::ioctl(end->FFd.Get(), FIONREAD, &waiting) != 0) return Fail(ErrorFromErrno(errno));
  if (waiting == 0 && (poller.revents & POLLHUP) != 0) return Fail(ERROR_BROKEN_PIPE);

  if (bytesRead != nullptr) *bytesRead = 0;
  if (totalBytesAvail != nullptr) *totalBytesAvail = static_cast<DWORD>(waiting);
  if (bytesLeftThisMessage != nullptr) *bytesLeftThisMessage = 0;
  return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  const std::shared_ptr<PipeEnd> end = FindPipe(file);
  if (!end) return Fail(ERROR_INVALID_HANDLE);
  if (end->FKind != Kind::PipeRead) return Fail(ERROR_ACCESS_DENIED);
  if (overlapped != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (bytesToRead == 0) return TRUE;
  if (buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);

  ssize_t n;
  do {
    n = ::read(end->FFd.Get(), buffer, bytesToRead);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail(ErrorFromErrno(errno));
  if (n == 0) return Fail(ERROR_BROKEN_PIPE);
  if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(n);
  return TRUE;
}

// Writes everything, as a blocking write to a Windows pipe does. A pipe nobody reads any more
// fails with ERROR_NO_DATA instead of raising SIGPIPE in this program.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  const std::shared_ptr<PipeEnd> end = FindPipe(file);
  if (!end) return Fail(ERROR_INVALID_HANDLE);
  if (end->FKind != Kind::PipeWrite) return Fail(ERROR_ACCESS_DENIED);
  if (overlapped != nullptr || (buffer == nullptr && bytesToWrite > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }

  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

  const auto* bytes = static_cast<const char*>(buffer);
  DWORD written = 0;
  int error = 0;
  while (written < bytesToWrite) {
    const ssize_t n = ::write(end->FFd.Get(), bytes + written, bytesToWrite - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    written += static_cast<DWORD>(n);
  }
  if (error == EPIPE && !alreadyPending) {
    const timespec now{};
    while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  if (bytesWritten != nullptr) *bytesWritten = written;
  if (error == EPIPE) return Fail(ERROR_NO_DATA);
  if (error != 0) return Fail(ErrorFromErrno(error));
  return TRUE;
}

DWORD GetLastError() { return tLastError; }

DWORD GetTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000U +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
  return static_cast<DWORD>(milliseconds);
}

// For tests only: a handle the program forgets to close shows here and nowhere else.
std::size_t PosixOpenHandleCount() {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  return registry.FObjects.size();
}
