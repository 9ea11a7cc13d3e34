// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the player, honouring the contract the program relies on, driven by fixture
// files (see StandinProtocol.h). Portable C++; the few OS calls sit in small per-OS pieces.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "StandinProtocol.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: the other headers build on it.
// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// clang-format on
#else
#include <X11/Xlib.h>
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Per OS, below.
std::vector<std::string> Arguments(int argc, char** argv);
long GetPid();
// The open descriptors as "0 1 2", or "?" where they cannot be listed.
std::string OpenDescriptors();
// Draws StandinColor into the window with this id until the process is ended.
[[noreturn]] void DrawInto(unsigned long long window);
// Starts a process that sleeps until it is ended and writes its pid into the file.
void StartHelper(const std::string& pidFile);

fs::path Utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string PathUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

[[noreturn]] void End(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // No static destructors or leak checks of an instrumented build: the code is the fixture's.
  std::_Exit(code);
}

[[noreturn]] void WaitForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The fixture's lines after its magic line, or nothing when the file is not a fixture.
bool ReadFixture(const std::string& name, std::vector<std::string>& lines) {
  std::ifstream file(Utf8Path(name), std::ios::binary);
  std::string line;
  if (!file || !std::getline(file, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != standin::FixtureMagic) return false;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(line);
  }
  return true;
}

void Split(const std::string& line, std::string& word, std::string& rest) {
  const std::size_t blank = line.find(' ');
  word = line.substr(0, blank);
  rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

void Write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

// A negative count writes without end.
void Flood(long long bytes) {
  std::string line(63, 'x');
  line.replace(0, 5, "flood");
  line += '\n';
  std::string chunk;
  while (chunk.size() < 65536) chunk += line;
  if (bytes < 0) {
    for (;;) std::fwrite(chunk.data(), 1, chunk.size(), stdout);
  }
  for (; bytes > 0; bytes -= static_cast<long long>(chunk.size())) {
    const std::size_t n = bytes < static_cast<long long>(chunk.size())
                              ? static_cast<std::size_t>(bytes)
                              : chunk.size();
    // The last piece ends its line, so what follows starts a line of its own.
    if (n < chunk.size() && n > 0) chunk[n - 1] = '\n';
    std::fwrite(chunk.data(), 1, n, stdout);
  }
  std::fflush(stdout);
}

[[noreturn]] void Identify(const std::vector<std::string>& args) {
  std::vector<std::string> lines;
  if (args.size() < 2 || !ReadFixture(args.back(), lines)) End(1);
  for (const std::string& line : lines) {
    std::string word, rest;
    Split(line, word, rest);
    if (word == "out") {
      Write(stdout, standin::Unescape(rest));
    } else if (word == "line") {
      Write(stdout, standin::Unescape(rest) + "\n");
    } else if (word == "err") {
      Write(stderr, standin::Unescape(rest));
    } else if (word == "flood") {
      Flood(std::atoll(rest.c_str()));
    } else if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(rest.c_str())));
    } else if (word == "await") {
      const fs::path awaited = Utf8Path(standin::Unescape(rest));
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      std::error_code error;
      while (!fs::exists(awaited, error) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else if (word == "endless") {
      Flood(-1);
    } else if (word == "exit") {
      End(std::atoi(rest.c_str()));
    } else if (word == "hang") {
      WaitForever();
    } else if (word == "remove") {
      std::error_code error;
      fs::remove(Utf8Path(standin::Unescape(rest)), error);
    } else if (word == "move") {
      const std::size_t arrow = rest.find(" => ");
      std::error_code error;
      if (arrow != std::string::npos) {
        fs::rename(Utf8Path(standin::Unescape(rest.substr(0, arrow))),
                   Utf8Path(standin::Unescape(rest.substr(arrow + 4))), error);
      }
    } else if (word == "helper") {
      StartHelper(standin::Unescape(rest));
    } else if (word == "crash") {
      std::fflush(stdout);
      std::abort();
    }
  }
  End(0);
}

void Record(const std::vector<std::string>& args, const char* recordName) {
  std::ostringstream text;
  std::error_code error;
  text << "pid " << GetPid() << "\n";
  text << "cwd " << standin::Escape(PathUtf8(fs::current_path(error))) << "\n";
  text << "fds " << OpenDescriptors() << "\n";
  for (std::size_t i = 1; i < args.size(); ++i) text << "arg " << standin::Escape(args[i]) << "\n";
  const fs::path dir = Utf8Path(args.at(0)).parent_path();
  const fs::path record = dir / recordName;
  fs::path partial = record;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text.str();
  }
  // Whole or not at all, so a reader never sees half a record.
  fs::rename(partial, record, error);
}

void HonourDumpFile(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-dumpfile") std::ofstream(Utf8Path(args[i + 1]), std::ios::binary) << "dump\n";
  }
}

bool Has(const std::vector<std::string>& args, const std::string& a, const std::string& b = "") {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == a && (b.empty() || (i + 1 < args.size() && args[i + 1] == b))) return true;
  }
  return false;
}

[[noreturn]] void Play(const std::vector<std::string>& args) {
  unsigned long long window = 0;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-wid") window = std::strtoull(args[i + 1].c_str(), nullptr, 10);
  }
  std::vector<std::string> lines;
  if (ReadFixture(args.back(), lines)) {
    for (const std::string& line : lines) {
      std::string word, rest;
      Split(line, word, rest);
      if (word == "play-helper") StartHelper(standin::Unescape(rest));
      if (word != "play-exit") continue;
      std::istringstream values(rest);
      long ms = 0;
      int code = 0;
      values >> ms >> code;
      std::thread([ms, code] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        End(code);
      }).detach();
    }
  }
  const char* headless = std::getenv(standin::HeadlessVariable);
  if (headless != nullptr && *headless != '\0') WaitForever();
  DrawInto(window);
}

}  // namespace

#ifdef _WIN32

namespace {
long GetPid() { return static_cast<long>(GetCurrentProcessId()); }

std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide != nullptr && i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
    arg.resize(arg.size() - 1);
    args.push_back(arg);
  }
  LocalFree(wide);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return args;
}

std::string OpenDescriptors() { return "?"; }

void StartHelper(const std::string&) {}

HWND Parent = nullptr;

// Puts the picture over the given window's client area and directly above that window, topmost
// when it is; hides it while the client area is empty.
void FollowParent(HWND picture) {
  RECT client{};
  POINT origin{0, 0};
  if (!IsWindow(Parent) || !GetClientRect(Parent, &client) || !ClientToScreen(Parent, &origin) ||
      client.right <= 0 || client.bottom <= 0 || !IsWindowVisible(Parent) || IsIconic(Parent)) {
    ShowWindow(picture, SW_HIDE);
    return;
  }
  const auto topmost = [](HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  const auto above = [picture] {
    for (HWND w = GetWindow(Parent, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
      if (w == picture) return true;
    }
    return false;
  };
  // Only ever raised: making an owned window non-topmost takes its owner out of the topmost
  // band too. The system does that to the picture when the owner leaves it.
  HWND insertAfter = nullptr;
  UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOZORDER;
  if ((topmost(Parent) && !topmost(picture)) || !above()) {
    insertAfter = topmost(Parent) ? HWND_TOPMOST : HWND_TOP;
    flags &= ~SWP_NOZORDER;
  }
  SetWindowPos(picture, insertAfter, origin.x, origin.y, client.right, client.bottom, flags);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    FollowParent(window);
    return 0;
  }
  // Clicks go to the program's window, as they would through a player's picture.
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcW(window, message, wParam, lParam);
}

// The picture is a window of this process owned by the given one and kept over its client
// area: a child window of another process shows nothing under Wine, whose window contents
// belong to the process that owns the top-level window.
void DrawInto(unsigned long long window) {
  Parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
  if (!IsWindow(Parent)) WaitForever();
  const std::uint32_t c = standin::StandinColor;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PictureProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = CreateSolidBrush(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
  windowClass.lpszClassName = L"VidorraStandinPicture";
  RegisterClassW(&windowClass);
  HWND picture =
      CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP,
                      0, 0, 1, 1, Parent, nullptr, windowClass.hInstance, nullptr);
  if (picture == nullptr) WaitForever();
  FollowParent(picture);
  SetTimer(picture, 1, 50, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  WaitForever();
}
}  // namespace

#else

namespace {
long GetPid() { return static_cast<long>(getpid()); }

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string OpenDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != dirfd(dir)) fds.push_back(fd);
  }
  closedir(dir);
  std::sort(fds.begin(), fds.end());
  std::string text;
  for (const int fd : fds) text += (text.empty() ? "" : " ") + std::to_string(fd);
  return text;
}

void StartHelper(const std::string& pidFile) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t helper = fork();
  if (helper < 0) return;
  if (helper == 0) {
    for (;;) pause();
  }
  // Whole or not at all, as the records.
  const fs::path file = Utf8Path(pidFile);
  fs::path partial = file;
  partial += ".partial";
  std::ofstream(partial, std::ios::binary) << helper << "\n";
  std::error_code error;
  fs::rename(partial, file, error);
}

// A window that goes away or never existed must not end the run: the player keeps running
// until it is terminated.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

void DrawInto(unsigned long long window) {
  XSetErrorHandler(IgnoreXError);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) WaitForever();
  const Window parent = static_cast<Window>(window);
  XWindowAttributes attributes{};
  if (parent == 0 || !XGetWindowAttributes(display, parent, &attributes)) WaitForever();
  const int screen = DefaultScreen(display);
  XColor colour{};
  colour.red = static_cast<unsigned short>(((standin::StandinColor >> 16) & 0xFF) * 257);
  colour.green = static_cast<unsigned short>(((standin::StandinColor >> 8) & 0xFF) * 257);
  colour.blue = static_cast<unsigned short>((standin::StandinColor & 0xFF) * 257);
  colour.flags = DoRed | DoGreen | DoBlue;
  unsigned long pixel = standin::StandinColor;
  if (XAllocColor(display, DefaultColormap(display, screen), &colour)) pixel = colour.pixel;
  const Window child = XCreateSimpleWindow(
      display, parent, 0, 0, static_cast<unsigned>(attributes.width > 0 ? attributes.width : 1),
      static_cast<unsigned>(attributes.height > 0 ? attributes.height : 1), 0, pixel, pixel);
  XSelectInput(display, parent, StructureNotifyMask);
  XMapWindow(display, child);
  XSync(display, False);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == parent) {
      XResizeWindow(
          display, child,
          static_cast<unsigned>(event.xconfigure.width > 0 ? event.xconfigure.width : 1),
          static_cast<unsigned>(event.xconfigure.height > 0 ? event.xconfigure.height : 1));
      XFlush(display);
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == parent) {
      WaitForever();
    }
  }
}
}  // namespace

#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (args.empty()) End(2);
  HonourDumpFile(args);
  if (Has(args, "-wid")) {
    Record(args, standin::RecordPlay);
    Play(args);
  }
  if (Has(args, "-identify") && Has(args, "-vo", "null")) {
    Record(args, standin::RecordIdentify);
    Identify(args);
  }
  std::fputs("vidorra_standin: not a player run this stand-in knows\n", stderr);
  End(2);
}
