#include "HardeningSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "PlayerContract.h"
#include "StandinProtocol.h"

namespace hardening {
namespace {

// u8string() gives char8_t text, which does not convert to std::string, so the bytes are copied
// over.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A contract piece such as " -ao null -vo null" as the arguments it stands for.
void AppendWords(std::vector<std::string>& args, const char16_t* piece) {
  // Reading with >> drops the leading blank and splits at every other one, so " -ao null" gives
  // "-ao" and "null". A value with a blank inside would be torn apart, which is why callers push
  // the media path themselves.
  std::istringstream words(StringToUtf8(piece));
  for (std::string word; words >> word;) args.push_back(word);
}

// Children of ours, running or not yet reaped.
std::vector<testsupport::ProcessStat> ChildProcesses() {
  // A listing that cannot be had counts as no children.
  return testsupport::ChildProcesses().value_or(std::vector<testsupport::ProcessStat>{});
}

}  // namespace

// The link is made before AppDir changes: create_symlink throws on failure, and the destructor
// that restores AppDir does not run for a half-built object.
ProgramDir::ProgramDir() : FDir("program"), FSavedAppDir(AppDir) {
  LinkStandin();
  AppDir = ToString(Path()) + u"/";
}

ProgramDir::~ProgramDir() { AppDir = FSavedAppDir; }

fs::path ProgramDir::Player() const { return Path() / ToPath(PlayerExeName); }
fs::path ProgramDir::IdentifyRecord() const { return Path() / standin::RecordIdentify; }
fs::path ProgramDir::PlayRecord() const { return Path() / standin::RecordPlay; }

// A record left from an earlier run would satisfy WaitForRecord at once. Files that do not exist
// are no error here.
void ProgramDir::ClearRecords() const {
  std::error_code error;
  fs::remove(IdentifyRecord(), error);
  fs::remove(PlayRecord(), error);
}

void ProgramDir::LinkStandin() const {
  std::error_code error;
  // create_symlink fails on a name that exists, so the old entry goes first; remove takes a link
  // itself, not its target.
  fs::remove(Player(), error);
  fs::create_symlink(VIDORRA_STANDIN, Player());
}

// As the Open dialog gives a name: its bytes, whether they are UTF-8 or not.
String ToString(const fs::path& path) { return FileNameToString(path.native()); }

fs::path ToPath(const String& text) { return fs::path(StringToFileName(text)); }

void WriteFixture(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << standin::FixtureMagic << "\n";
  for (const std::string& line : lines) out << line << "\n";
  // A stream that failed stays failed, so this one check also covers a file that could not be
  // opened.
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
    // "arg -wid" splits into "arg" and "-wid". Only the first blank counts, so later ones stay in
    // the value; a line without a blank has an empty value.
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
    // The condition comes before the clock, so it is tried at least once even with a zero timeout.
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
  // An error ends the walk without throwing, so a directory that cannot be opened gives an empty
  // list.
  for (auto it = fs::recursive_directory_iterator(dir, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    names.push_back(Utf8(it->path().lexically_relative(dir)));
  }
  // Directory order is unspecified; sorting lets two snapshots be compared directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> OpenDescriptors() {
  // The failure text takes the place of an empty list, so it shows up in a comparison.
  return testsupport::OpenDescriptors().value_or(
      std::vector<std::string>{"cannot list /proc/self/fd"});
}

std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  for (const testsupport::ProcessStat& child : ChildProcesses()) {
    pids.push_back(static_cast<pid_t>(child.Pid));
  }
  return pids;
}

std::vector<pid_t> Zombies() {
  std::vector<pid_t> pids;
  for (const testsupport::ProcessStat& child : ChildProcesses()) {
    if (child.State == 'Z') pids.push_back(static_cast<pid_t>(child.Pid));
  }
  return pids;
}

long ResidentKiB() { return testsupport::ResidentKiB().value_or(0); }

bool ProcessGone(pid_t pid) {
  const std::optional<testsupport::ProcessStat> stat = testsupport::ReadProcessStat(pid);
  // A zombie of ours still counts as present, since reaping it is this process's duty; one with
  // another parent counts as gone.
  return !stat || (stat->State == 'Z' && stat->Parent != getpid());
}

bool ProcessEnded(pid_t pid) {
  const std::optional<testsupport::ProcessStat> stat = testsupport::ReadProcessStat(pid);
  // Unlike ProcessGone, this takes any zombie as ended, our own unreaped child included.
  return !stat || stat->State == 'Z';
}

MainForm::MainForm() {
  // The static runs its initialiser for the first MainForm only; later ones reuse the initialised
  // Application and just create a form.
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
  // DestroyForms has freed the form, so the global must not keep pointing at it.
  PlayForm = nullptr;
}

}  // namespace hardening
