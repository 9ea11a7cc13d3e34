// What the suites share of the system around them: a temporary directory of their own, and this
// process's children, descriptors and memory as Linux's /proc shows them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
};
// The process as the system shows it; nothing when there is no such process (or no /proc).
std::optional<ProcessStat> ReadProcessStat(long pid);
// Children of this process, ended-but-unreaped ones included, in the order of their ids.
std::optional<std::vector<ProcessStat>> ChildProcesses();
// The descriptors this process holds open, "N -> target" in order, without the listing's own.
std::optional<std::vector<std::string>> OpenDescriptors();
// This process's resident memory.
std::optional<long> ResidentKiB();

}  // namespace testsupport
