// SPDX-License-Identifier: GPL-2.0-or-later
// What the suites share of the system around them: a temporary directory of their own, fixture
// files, waiting for a condition, and this process's children, descriptors and memory as Linux's
// /proc shows them. Plain C++: it knows nothing of the platform layer.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StandinRecord.h"

namespace testsupport {

// A fresh directory below the system's temporary one, named after tag, removed with everything
// in it when the object goes (even where a test took the permissions away).
class TempDir {
 public:
  explicit TempDir(const std::string& tag);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

// Writes the bytes as the whole file.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// A stand-in fixture (StandinProtocol.h): the magic line, then these lines.
void WriteFixture(const std::filesystem::path& file, const std::vector<std::string>& lines);
// Whether the file at path can be read by this process despite its permissions (as root).
bool ReadableAnyway(const std::filesystem::path& file);
// Whether arg is the name the identify run is given for the media path: on Linux the run's own
// descriptor of the file, "/proc/self/fd/N" above the standard ones; on Windows the path itself.
bool IsIdentifyName(const std::string& arg, const std::string& path);

// Whether every input the tests read (sample videos, sources, tools) must be there: in CI
// (CI=true) a missing one fails the test instead of skipping it.
bool InputsRequired();

// Checks the condition, after pump when one is given, until it holds; false once the limit has
// passed without it.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               const std::function<void()>& pump = {});

// The stand-in's record in file once it can be read (on Windows the run may still hold it open
// for writing); nothing when it could not be read within the limit.
std::optional<standin::Record> WaitForRecord(const std::filesystem::path& file,
                                             std::chrono::milliseconds limit);

// The helpers below ask Linux's /proc. Elsewhere they tell nothing: a Windows build may run
// under Wine, whose /proc is the host's and speaks of the Wine process, not of the test.
#ifdef __linux__
inline constexpr bool kProcessesListed = true;
#else
inline constexpr bool kProcessesListed = false;
#endif

struct ProcessStat {
  long Pid = 0;
  char State = '?';  // 'Z': ended, not yet reaped
  long Parent = 0;
  // CPU time so far, in clock ticks (sysconf(_SC_CLK_TCK) a second).
  long long UserTicks = 0, SystemTicks = 0;
};
// The process as the system shows it; nothing when there is no such process (or no /proc).
std::optional<ProcessStat> ReadProcessStat(long pid);
// Children of this process, ended-but-unreaped ones included, in the order of their ids.
std::optional<std::vector<ProcessStat>> ChildProcesses();
// The descriptors this process holds open, "N -> target" in order, without the listing's own.
std::optional<std::vector<std::string>> OpenDescriptors();
// The resident memory of this process, and of another.
std::optional<long> ResidentKiB();
std::optional<long> ResidentKiB(long pid);
// Whether the process runs: no such process and one that has ended (a zombie) do not.
std::optional<bool> ProcessRuns(long pid);
// How many children and open descriptors this process has, as listed above.
std::optional<int> ChildProcessCount();
std::optional<int> OpenDescriptorCount();

// While it lives, no descriptor can be opened (the limit is lowered and the holes below it
// filled), so creating a pipe fails. Active() tells whether the platform allowed it.
class DescriptorsExhausted {
 public:
  DescriptorsExhausted();
  ~DescriptorsExhausted();
  DescriptorsExhausted(const DescriptorsExhausted&) = delete;
  DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;
  bool Active() const { return FActive; }

 private:
  bool FActive = false;
  std::vector<int> FFillers;
  unsigned long long FSoftLimit = 0;
};

}  // namespace testsupport
