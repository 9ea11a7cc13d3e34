#include "LogicSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

#include "StandinProtocol.h"
#include "player/PlayerContract.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace logic {

// A file name's own bytes on Linux, whether they are UTF-8 or not; UTF-8 on Windows.
fs::path ToPath(const String& path) {
  const std::string bytes = StringToFileName(path);
  // The char8_t string makes the path read the bytes as UTF-8 on Windows, where plain char would
  // mean the current code page.
  return fs::path(std::u8string(bytes.begin(), bytes.end()));
}

String ToString(const fs::path& path) {
  const std::u8string bytes = path.u8string();
  return FileNameToString(std::string(bytes.begin(), bytes.end()));
}

// Ends with the delimiter, so a file name can be appended directly.
String TempDir::Dir() const { return ToString(Path()) + PathDelim; }
String TempDir::File(const std::string& name) const { return ToString(Path() / fs::path(name)); }

void PlacePlayer(const fs::path& dir, const fs::path& executable) {
  const fs::path player = dir / ToPath(PlayerExeName);
  std::error_code error;
  // A link cannot be created over an existing name, so the old player goes first. Its error is
  // ignored, as the next call sets the same variable anew.
  fs::remove(player, error);
  fs::create_symlink(executable, player, error);
  // Where links are not permitted the player is copied instead, and a failure of the copy throws.
  if (error) fs::copy_file(executable, player, fs::copy_options::overwrite_existing);
}

fs::path TestPlayer() { return fs::path(VIDORRA_TEST_PLAYER); }

void PlaceTestPlayer(const fs::path& dir) { PlacePlayer(dir, TestPlayer()); }

void WriteBytes(const fs::path& file, const std::string& bytes) {
  // Binary mode keeps the length exact: on Windows a text stream would write each line feed as two
  // bytes.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteFixture(const fs::path& file, const std::vector<std::string>& lines) {
  std::string text = std::string(standin::FixtureMagic) + "\n";
  for (const std::string& line : lines) text += line + "\n";
  WriteBytes(file, text);
}

std::optional<StandinRecord> ReadRecord(const fs::path& dir, const char* name,
                                        std::chrono::milliseconds wait) {
  const fs::path file = dir / name;
  // With a wait of zero the file is looked for just once.
  if (!WaitUntil([&] { return fs::exists(file); }, wait)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  StandinRecord record;
  std::string line;
  while (std::getline(in, line)) {
    // Only the first blank separates, so "arg a b" gives the value "a b". Without a blank the
    // whole line is the key and the value is empty.
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "pid") record.Pid = std::atol(value.c_str());
    if (key == "cwd") record.Cwd = standin::Unescape(value);
    if (key == "fds") record.Fds = value;
    if (key == "arg") record.Args.push_back(standin::Unescape(value));
  }
  return record;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The condition comes before the clock, so it is tested at least once even with a limit of
    // zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ReadableAnyway(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char byte = 0;
  // Needs one byte to read, so an empty file also answers false.
  return static_cast<bool>(in.read(&byte, 1));
}

std::optional<int> ChildProcessCount() {
  const auto children = testsupport::ChildProcesses();
  if (!children) return std::nullopt;
  return static_cast<int>(children->size());
}

std::optional<int> OpenDescriptorCount() {
  const auto descriptors = testsupport::OpenDescriptors();
  if (!descriptors) return std::nullopt;
  return static_cast<int>(descriptors->size());
}

std::optional<bool> ProcessRuns(long pid) {
  if (!testsupport::kProcessesListed) return std::nullopt;
  const auto stat = testsupport::ReadProcessStat(pid);
  // A zombie has ended and only waits to be reaped, so it counts as not running, like a pid that
  // is not found.
  return stat && stat->State != 'Z';
}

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
  // The limit is one above the highest number allowed: with 7 the highest open, it becomes 8. Only
  // the soft limit changes, so it can be raised again without privilege.
  lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
  if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
  // Each open takes the lowest free number, which fills the gaps below the limit until none is
  // left.
  for (;;) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    FFillers.push_back(fd);
  }
  FActive = true;
}

DescriptorsExhausted::~DescriptorsExhausted() {
  for (const int fd : FFillers) close(fd);
  // Restored only if it was lowered; the limit is read again to keep the hard limit as it stands.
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

}  // namespace logic
