// SPDX-License-Identifier: GPL-2.0-or-later
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "StandinProtocol.h"

#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir(const std::string& tag) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    // The random part separates concurrent test processes, and the counter separates names within
    // this one. create_directory returns false for a name already taken, which leads to another
    // attempt with a new name; other failures throw from the call itself.
    FPath = fs::temp_directory_path() /
            ("vidorra-" + tag + "-" + std::to_string(random()) + "-" + std::to_string(counter++));
    if (fs::create_directory(FPath)) break;
    if (attempt > 100) throw std::runtime_error("no temporary directory");
  }
  // Paths the program and its player report come resolved; so does this one.
  FPath = fs::canonical(FPath);
}

TempDir::~TempDir() {
  std::error_code error;
  // A test may have taken the permissions away.
  fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, error);
  // A directory is visited before the iterator opens it, so the permissions added in the body are
  // in place when increment descends. The root needs the same treatment before the loop, or the
  // iterator could not list it.
  for (auto it = fs::recursive_directory_iterator(FPath, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  error.clear();
  fs::remove_all(FPath, error);
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here as well, since a stream that did not open stays failed through the
  // write.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteFixture(const fs::path& file, const std::vector<std::string>& lines) {
  std::string text = std::string(standin::FixtureMagic) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  WriteBytes(file, text);
}

bool ReadableAnyway(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char byte = 0;
  // Reading a byte tests real access instead of the permission bits. An empty file gives false, as
  // there is no byte to get.
  return static_cast<bool>(in.read(&byte, 1));
}

bool IsIdentifyName(const std::string& arg, const std::string& path) {
#ifdef _WIN32
  return arg == path;
#else
  // The child's own descriptor of the file, above its standard ones.
  static_cast<void>(path);
  const std::string prefix = "/proc/self/fd/";
  // rfind with position 0 matches only at the start. A bare prefix is refused here because all_of
  // holds for an empty range and stoi would then throw. So "/proc/self/fd/7" passes, while
  // "/proc/self/fd/2" fails the bound of 3 and "/proc/self/fd/7a" the digit test.
  if (arg.rfind(prefix, 0) != 0 || arg.size() == prefix.size()) return false;
  const std::string number = arg.substr(prefix.size());
  return std::all_of(number.begin(), number.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }) &&
         std::stoi(number) >= 3;
#endif
}

bool InputsRequired() {
  const char* ci = std::getenv("CI");
  // Only the exact text "true" counts; "1" or "TRUE" leaves missing inputs optional.
  return ci != nullptr && std::string_view(ci) == "true";
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               const std::function<void()>& pump) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The pump runs before each check, so work it delivers can satisfy the condition in the same
    // round. The deadline is looked at last: even a zero limit gets one pump and one check, and a
    // slow pump or condition can overrun the limit.
    if (pump) pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::optional<standin::Record> WaitForRecord(const fs::path& file,
                                             std::chrono::milliseconds limit) {
  std::optional<standin::Record> record;
  // Each attempt overwrites record, so after a timeout it still holds the empty result of the last
  // try.
  WaitUntil([&] { return (record = standin::ReadRecord(file)).has_value(); }, limit);
  return record;
}

std::optional<bool> ProcessRuns(long pid) {
  if (!kProcessesListed) return std::nullopt;
  const auto stat = ReadProcessStat(pid);
  // An empty result means the platform cannot tell; false means the process is gone or a zombie.
  // Callers must test the optional before its value.
  return stat && stat->State != 'Z';
}

std::optional<int> ChildProcessCount() {
  const auto children = ChildProcesses();
  if (!children) return std::nullopt;
  return static_cast<int>(children->size());
}

std::optional<int> OpenDescriptorCount() {
  const auto descriptors = OpenDescriptors();
  if (!descriptors) return std::nullopt;
  return static_cast<int>(descriptors->size());
}

#ifdef __linux__

std::optional<ProcessStat> ReadProcessStat(long pid) {
  // Read with read(2): the process may end while we read, and a stream's buffer throws on the
  // error that gives (ESRCH) instead of just ending the text.
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  // This has to stay above the next declaration, whose local variable named close hides the
  // function from there on.
  close(fd);
  // pid (comm) state ppid ...; comm may hold blanks and parentheses.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 1));
  ProcessStat stat;
  stat.Pid = pid;
  if (!(rest >> stat.State >> stat.Parent)) return std::nullopt;
  // Then pgrp (5) to cmajflt (13), utime (14) and stime (15).
  std::string skipped;
  // State and parent were fields 3 and 4, so nine fields are dropped here and the next read is
  // field 14. If the text ends early, the tick counts are not reliable but the state and parent
  // still are.
  for (int field = 5; field <= 13 && rest >> skipped; ++field) {
  }
  rest >> stat.UserTicks >> stat.SystemTicks;
  return stat;
}

std::optional<std::vector<ProcessStat>> ChildProcesses() {
  const long self = static_cast<long>(getpid());
  std::vector<ProcessStat> children;
  std::error_code error;
  for (auto it = fs::directory_iterator("/proc", error); !error && it != fs::end(it);
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::optional<ProcessStat> stat = ReadProcessStat(std::stol(name));
    // A process that ended between the listing and this read yields no stat and is left out
    // without failing the whole list.
    if (stat && stat->Parent == self) children.push_back(*stat);
  }
  if (error) return std::nullopt;
  std::sort(children.begin(), children.end(),
            [](const ProcessStat& a, const ProcessStat& b) { return a.Pid < b.Pid; });
  return children;
}

std::optional<std::vector<std::string>> OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> fds;
  while (const dirent* entry = readdir(dir)) {
    // dirfd(dir) is the descriptor this listing itself opened, and the dot test drops "." and
    // "..".
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir)) continue;
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink adds no terminating zero, so the string is built from the returned size. A link
    // that cannot be read is still listed, with "?" as its target.
    const ssize_t size = readlink(link.c_str(), target, sizeof(target) - 1);
    fds.push_back(std::string(entry->d_name) + " -> " +
                  (size > 0 ? std::string(target, static_cast<std::size_t>(size)) : "?"));
  }
  closedir(dir);
  // The order is that of text, not numbers: "10 -> ..." comes before "3 -> ...". It makes two
  // listings comparable whatever order readdir gives.
  std::sort(fds.begin(), fds.end());
  return fds;
}

std::optional<long> ResidentKiB() { return ResidentKiB(static_cast<long>(getpid())); }

std::optional<long> ResidentKiB(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, resident = 0;
  if (!(in >> size >> resident)) return std::nullopt;
  // statm counts in pages; with 4096-byte pages, 250 resident pages give 250 * 4 = 1000 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#else

std::optional<ProcessStat> ReadProcessStat(long) { return std::nullopt; }
std::optional<std::vector<ProcessStat>> ChildProcesses() { return std::nullopt; }
std::optional<std::vector<std::string>> OpenDescriptors() { return std::nullopt; }
std::optional<long> ResidentKiB() { return std::nullopt; }
std::optional<long> ResidentKiB(long) { return std::nullopt; }

#endif

#ifdef __linux__

DescriptorsExhausted::DescriptorsExhausted() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  FSoftLimit = limit.rlim_cur;
  int highest = 2;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
  }
  rlimit lowered = limit;
  // The limit is one above the highest number allowed. With 9 as the highest open descriptor it
  // becomes 10, and the loop below then takes the free numbers up to 9 until open fails. Only the
  // soft limit changes, so it can be raised again without privileges.
  lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
  if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
  for (;;) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    FFillers.push_back(fd);
  }
  FActive = true;
}

DescriptorsExhausted::~DescriptorsExhausted() {
  // If the constructor returned early there are no fillers and FActive is false, so nothing is
  // closed or restored. Otherwise the limits are read afresh and only the soft one is put back,
  // keeping the current hard limit.
  for (const int fd : FFillers) close(fd);
  if (FActive) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(FSoftLimit);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

#else

DescriptorsExhausted::DescriptorsExhausted() = default;
DescriptorsExhausted::~DescriptorsExhausted() = default;

#endif

}  // namespace testsupport
