// SPDX-License-Identifier: GPL-2.0-or-later
// The last error of the POSIX services, and errno in Win32 terms.
#include <cerrno>

#include "HandleObjects.h"

namespace posix {

// Keeps one last error per thread: Fail stores it, GetLastError reads it without clearing it.
thread_local DWORD tLastError = 0;

// Returns FALSE so a caller can store the error and fail in one return statement.
BOOL Fail(DWORD error) {
  tLastError = error;
  return FALSE;
}

// Only translates, storing nothing; several errno values may share one code.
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

}  // namespace posix

using namespace posix;

DWORD GetLastError() { return tLastError; }
