// SPDX-License-Identifier: GPL-2.0-or-later
// Anonymous pipes: creating them, counting and reading what waits, and writing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "HandleObjects.h"

using namespace posix;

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

namespace posix {

ssize_t WriteNoSignal(int fd, const void* data, std::size_t size) {
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  const int error = errno;
  if (n < 0 && error == EPIPE && !alreadyPending) {
    const timespec now{};
    while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}

}  // namespace posix

// Only the tests write to a pipe: the program itself never does. Writes everything, as a
// blocking write to a Windows pipe does. A pipe nobody reads any more fails with ERROR_NO_DATA
// instead of raising SIGPIPE in this program.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  const std::shared_ptr<PipeEnd> end = FindPipe(file);
  if (!end) return Fail(ERROR_INVALID_HANDLE);
  if (end->FKind != Kind::PipeWrite) return Fail(ERROR_ACCESS_DENIED);
  if (overlapped != nullptr || (buffer == nullptr && bytesToWrite > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }

  const auto* bytes = static_cast<const char*>(buffer);
  DWORD written = 0;
  int error = 0;
  while (written < bytesToWrite) {
    const ssize_t n = WriteNoSignal(end->FFd.Get(), bytes + written, bytesToWrite - written);
    if (n < 0) {
      error = errno;
      break;
    }
    written += static_cast<DWORD>(n);
  }

  if (bytesWritten != nullptr) *bytesWritten = written;
  if (error == EPIPE) return Fail(ERROR_NO_DATA);
  if (error != 0) return Fail(ErrorFromErrno(error));
  return TRUE;
}
