// What the process and system contract tests share.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// Built for Windows these tests may run under Wine, which shows the host's /proc (about the Wine
// process, not the test) and leaves some limits of Windows unchecked. Checks that read /proc, or
// that only this layer's own POSIX processes promise, are made where that is what runs.
#ifdef _WIN32
constexpr bool kPosixProcesses = false;
#else
constexpr bool kPosixProcesses = true;
#endif

// A directory of its own below the system's temporary one, removed with everything in it.
class TempDirectory {
 public:
  TempDirectory() {
    std::random_device random;
    FPath = std::filesystem::temp_directory_path() /
            ("vidorra-contract-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(FPath);
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};
