#include "HardeningSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

#include "PlayerContract.h"
#include "StandinProtocol.h"

namespace hardening {
namespace {

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A contract piece such as " -ao null -vo null" as the arguments it stands for.
void AppendWords(std::vector<std::string>& args, const char16_t* piece) {
  std::istringstream words(StringToUtf8(piece));
  for (std::string word; words >> word;) args.push_back(word);
}

// The fields of /proc/PID/stat after the command's closing parenthesis.
std::vector<std::string> StatFields(const fs::path& statFile) {
  std::ifstream in(statFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;  // [0] state, [1] ppid, ...
}

// Children of ours, with their state letter.
std::vector<std::pair<pid_t, char>> ChildrenWithState() {
  std::vector<std::pair<pid_t, char>> children;
  const std::string self = std::to_string(getpid());
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const std::vector<std::string> fields = StatFields(entry.path() / "stat");
    if (fields.size() < 2 || fields[1] != self) continue;
    children.emplace_back(static_cast<pid_t>(std::stol(name)), fields[0][0]);
  }
  std::sort(children.begin(), children.end());
  return children;
}

}  // namespace

TempDir::TempDir(const std::string& tag) {
  std::random_device seed;
  for (int attempt = 0;; ++attempt) {
    FPath = fs::temp_directory_path() /
            ("vidorra-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
    if (fs::create_directory(FPath)) break;
    if (attempt > 100) throw std::runtime_error("no temporary directory");
  }
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(FPath, error);
}

ProgramDir::ProgramDir() : FDir("program"), FSavedAppDir(AppDir) {
  LinkStandin();
  AppDir = ToString(Path()) + u"/";
}

ProgramDir::~ProgramDir() { AppDir = FSavedAppDir; }

fs::path ProgramDir::Player() const { return Path() / ToPath(PlayerExeName); }
fs::path ProgramDir::IdentifyRecord() const { return Path() / standin::RecordIdentify; }
fs::path ProgramDir::PlayRecord() const { return Path() / standin::RecordPlay; }

void ProgramDir::ClearRecords() const {
  std::error_code error;
  fs::remove(IdentifyRecord(), error);
  fs::remove(PlayRecord(), error);
}

void ProgramDir::LinkStandin() const {
  std::error_code error;
  fs::remove(Player(), error);
  fs::create_symlink(VIDORRA_STANDIN, Player());
}

String ToString(const fs::path& path) { return Utf8ToString(Utf8(path)); }

fs::path ToPath(const String& text) {
  const std::string utf8 = StringToUtf8(text);
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteFixture(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << standin::FixtureMagic << "\n";
  for (const std::string& line : lines) out << line << "\n";
  if (!out) throw std::runtime_error("cannot write fixture " + Utf8(file));
}

void WritePlayableFixture(const fs::path& file) {
  WriteFixture(file, {"line ID_VIDEO_WIDTH=640", "line ID_VIDEO_HEIGHT=480"});
}

std::optional<Record> ReadRecord(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Record record;
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "pid") record.Pid = std::atol(rest.c_str());
    if (word == "cwd") record.Cwd = standin::Unescape(rest);
    if (word == "arg") record.Args.push_back(standin::Unescape(rest));
  }
  return record;
}

std::optional<Record> WaitForRecord(const fs::path& file, Clock::duration timeout) {
  std::optional<Record> record;
  WaitFor([&] { return (record = ReadRecord(file)).has_value(); }, timeout);
  return record;
}

bool WaitFor(const std::function<bool()>& condition, Clock::duration timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::vector<std::string> IdentifyArgs(const std::string& mediaPath) {
  std::vector<std::string> args;
  AppendWords(args, PlayerIdentifyOptions);
  args.push_back(mediaPath);
  return args;
}

std::vector<std::string> PlayArgs(std::uintptr_t window, const std::string& mediaPath) {
  std::vector<std::string> args{"-wid", std::to_string(window)};
  AppendWords(args, PlayerVideoOutputOption);
  args.insert(args.end(), {"-colorkey", "0x000000"});
  AppendWords(args, PlayerSyncOptions);
  AppendWords(args, PlayerSlaveOptions);
  AppendWords(args, PlayerPriorityOption);
  args.push_back(mediaPath);
  return args;
}

std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    names.push_back(Utf8(it->path().lexically_relative(dir)));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return {"cannot list /proc/self/fd"};
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir)) continue;
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t size = readlink(link.c_str(), target, sizeof(target) - 1);
    fds.push_back(std::string(entry->d_name) + " -> " +
                  (size > 0 ? std::string(target, static_cast<std::size_t>(size)) : "?"));
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  for (const auto& [pid, state] : ChildrenWithState()) pids.push_back(pid);
  return pids;
}

std::vector<pid_t> Zombies() {
  std::vector<pid_t> pids;
  for (const auto& [pid, state] : ChildrenWithState()) {
    if (state == 'Z') pids.push_back(pid);
  }
  return pids;
}

long ResidentKiB() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool ProcessGone(pid_t pid) {
  const std::vector<std::string> fields =
      StatFields(fs::path("/proc") / std::to_string(pid) / "stat");
  return fields.empty() || (fields[0] == "Z" && fields[1] != std::to_string(getpid()));
}

bool ProcessEnded(pid_t pid) {
  const std::vector<std::string> fields =
      StatFields(fs::path("/proc") / std::to_string(pid) / "stat");
  return fields.empty() || fields[0] == "Z";
}

MainForm::MainForm() {
  static const bool initialized = [] {
    Application->Initialize();
    Application->SetTitle(u"Vidorra");
    return true;
  }();
  (void)initialized;
  Application->CreateForm(PlayForm);
  FForm = PlayForm;
}

MainForm::~MainForm() {
  Application->DestroyForms();
  PlayForm = nullptr;
}

}  // namespace hardening
