// SPDX-License-Identifier: GPL-2.0-or-later
// A small program the contract tests start as a child, to see what reaches it and what comes
// back. Portable: it is built for every platform the tests run on.
//
//   echo-args ARG...       each ARG as hex of its bytes, one a line, on standard output
//   print-both TEXT CODE   "out:TEXT" on standard output, "err:TEXT" on standard error, exit CODE
//   flood COUNT            COUNT bytes 'x' on standard output
//   copy-lines             each line of standard input to standard output, until "quit" or
//                          the input's end
//   print-cwd              the current directory
//   list-fds [FILE]        "FD TARGET" for each open descriptor, or "unsupported", on standard
//                          output or into FILE
//   sleep-forever          never ends by itself
//   read-file PATH         the file's bytes on standard output
//   list-dir PATH          the names in the folder, one a line, or "unreadable"
//   spawn-helper stay|end  starts a helper in its own process group that sleeps until it is
//                          ended, prints "helper PID", then sleeps too (stay) or ends with 0;
//                          "unsupported" where there are no process groups
//   trace PID              holds the process as its tracer, so that its end reaches its parent
//                          only once released: prints "attached" (or "refused ERRNO"), and on
//                          the line "quit" collects the traced process's end and ends
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

[[noreturn]] void SleepForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int PrintFile(const char* path) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return 1;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, stdout);
  std::fclose(in);
  return 0;
}

int ListDir(const char* path) {
  std::error_code error;
  std::filesystem::directory_iterator it(path, error);
  if (error) {
    std::printf("unreadable\n");
    return 0;
  }
  for (const std::filesystem::directory_entry& entry : it) {
    std::printf("%s\n", entry.path().filename().string().c_str());
  }
  return 0;
}

#ifdef _WIN32
int SpawnHelper(const std::string&) {
  std::printf("unsupported\n");
  return 0;
}

int Trace(const char*) {
  std::printf("refused 0\n");
  return 0;
}
#else
int SpawnHelper(const std::string& then) {
  std::fflush(stdout);
  const pid_t helper = ::fork();
  if (helper < 0) return 1;
  if (helper == 0) SleepForever();
  std::printf("helper %ld\n", static_cast<long>(helper));
  std::fflush(stdout);
  if (then == "stay") SleepForever();
  return 0;
}

int Trace(const char* pidText) {
  const auto pid = static_cast<pid_t>(std::atol(pidText));
  if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) {
    std::printf("refused %d\n", errno);
    return 0;
  }
  std::printf("attached\n");
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr &&
         std::string(line).rfind("quit", 0) != 0) {
  }
  // Only once the tracer has collected it does its parent learn of its end.
  int status = 0;
  while (::waitpid(pid, &status, __WALL) < 0 && errno == EINTR) {
  }
  return 0;
}
#endif

int EchoArgs(int count, char** arguments) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < count; ++i) {
    std::string line;
    for (const char c : std::string(arguments[i])) {
      const auto byte = static_cast<unsigned char>(c);
      line += kDigits[byte >> 4];
      line += kDigits[byte & 0x0F];
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

int PrintBoth(const char* text, const char* code) {
  std::printf("out:%s\n", text);
  std::fflush(stdout);
  std::fprintf(stderr, "err:%s\n", text);
  std::fflush(stderr);
  return std::atoi(code);
}

int Flood(const char* count) {
  const std::string chunk(4096, 'x');
  long long left = std::atoll(count);
  while (left > 0) {
    const std::size_t n = left < 4096 ? static_cast<std::size_t>(left) : chunk.size();
    if (std::fwrite(chunk.data(), 1, n, stdout) != n) return 1;
    left -= static_cast<long long>(n);
  }
  return 0;
}

// Ends on a line of its own rather than on the input's end: on Windows the child may hold an
// inherited copy of its input's write end, and then that end never comes.
int CopyLines() {
  char line[512];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::string(line).rfind("quit", 0) == 0) return 0;
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
  return 0;
}

int PrintCwd() {
  std::printf("%s\n", std::filesystem::current_path().string().c_str());
  return 0;
}

// Only where the system lists a process's descriptors as files. The listing's own directory
// descriptor is left out.
int ListFds(const char* file) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path list("/proc/self/fd");
  std::string lines;
  if (!fs::is_directory(list, error)) {
    lines = "unsupported\n";
  } else {
    const fs::path itself = fs::canonical(list, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(list, error)) {
      const fs::path target = fs::read_symlink(entry.path(), error);
      if (target == itself) continue;
      lines += entry.path().filename().string() + " " + target.string() + "\n";
    }
  }
  // Listed before the file is opened, so that it is not among them.
  std::FILE* out = file != nullptr ? std::fopen(file, "w") : stdout;
  if (out == nullptr) return 1;
  std::fputs(lines.c_str(), out);
  return out == stdout || std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "echo-args") return EchoArgs(argc - 2, argv + 2);
  if (mode == "print-both" && argc == 4) return PrintBoth(argv[2], argv[3]);
  if (mode == "flood" && argc == 3) return Flood(argv[2]);
  if (mode == "copy-lines") return CopyLines();
  if (mode == "print-cwd") return PrintCwd();
  if (mode == "list-fds") return ListFds(argc > 2 ? argv[2] : nullptr);
  if (mode == "sleep-forever") SleepForever();
  if (mode == "read-file" && argc == 3) return PrintFile(argv[2]);
  if (mode == "list-dir" && argc == 3) return ListDir(argv[2]);
  if (mode == "spawn-helper" && argc == 3) return SpawnHelper(argv[2]);
  if (mode == "trace" && argc == 3) return Trace(argv[2]);
  std::fprintf(stderr, "unknown mode\n");
  return 64;
}
