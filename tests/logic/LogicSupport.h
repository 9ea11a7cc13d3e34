// Helpers of the logic tests: temporary program and media directories with the stand-in player,
// fixtures, the stand-in's records, and what this process has left open or running.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "System.h"
#include "TestSupport.h"

namespace logic {

std::filesystem::path ToPath(const String& path);
String ToString(const std::filesystem::path& path);

// A fresh directory, removed with everything in it when the object goes.
class TempDir : public testsupport::TempDir {
 public:
  using testsupport::TempDir::TempDir;
  // As the program keeps directories: with the trailing separator.
  String Dir() const;
  String File(const std::string& name) const;
};

// Makes executable the player of the program directory dir (a link, or a copy where links
// fail).
void PlacePlayer(const std::filesystem::path& dir, const std::filesystem::path& executable);
// The player whose identity this test program links: the stand-in, or the real player.
std::filesystem::path TestPlayer();
void PlaceTestPlayer(const std::filesystem::path& dir);

void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// A stand-in fixture: the magic line, then these lines.
void WriteFixture(const std::filesystem::path& file, const std::vector<std::string>& lines);

// What a stand-in run recorded.
struct StandinRecord {
  long Pid = 0;
  std::string Cwd;
  std::string Fds;
  std::vector<std::string> Args;  // from argv[1] on
};
// The record named name in dir, waiting up to wait for the run to write it.
std::optional<StandinRecord> ReadRecord(const std::filesystem::path& dir, const char* name,
                                        std::chrono::milliseconds wait = std::chrono::seconds(5));

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Children of this process, ended-but-unreaped ones included; nothing where the platform
// cannot tell.
std::optional<int> ChildProcessCount();
// Descriptors this process holds open; nothing where the platform cannot tell.
std::optional<int> OpenDescriptorCount();
// Whether the process runs (a zombie does not); nothing where the platform cannot tell.
std::optional<bool> ProcessRuns(long pid);
// Whether the file at path can be read by this process despite its permissions (as root).
bool ReadableAnyway(const std::filesystem::path& file);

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

}  // namespace logic
