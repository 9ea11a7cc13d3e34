// SPDX-License-Identifier: GPL-2.0-or-later
// Child processes and anonymous pipes, as the program drives them: a child's output and exit code
// through one pipe, arguments exactly as quoted, termination of the child and what it started,
// never a wait without end on a killed child, nothing leaking into a child but a file's alias.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "Forms.h"
#include "ProcessTestSupport.h"
#include "TestSupport.h"
#include "WinApi.h"

namespace {

using namespace std::chrono_literals;

// Long enough for any child of these tests on a loaded machine; only a hang reaches it.
constexpr auto kPatience = 60s;

// The helper program is expected beside the test program, with or without the .exe ending. The
// second name is returned unchecked, so a helper that was not built shows up as a child that fails
// to start.
String ChildPath() {
  const String directory = ExtractFilePath(Application->ExeName());
  const String windows = directory + u"contract_child.exe";
  return FileExists(windows) ? windows : directory + u"contract_child";
}

// The quotes keep a directory with blanks in one piece. The arguments are appended as they are, so
// a caller whose argument holds blanks or quotes has to quote it first.
String ChildCommand(const String& arguments) { return u"\"" + ChildPath() + u"\" " + arguments; }

// These attributes make a handle inheritable. Pipes need that if a child is to get an end of them,
// and Start uses the same for the process and thread handles.
SECURITY_ATTRIBUTES Inheritable() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = nullptr;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// Closes what it holds, once.
class Owned {
 public:
  Owned() = default;
  explicit Owned(HANDLE handle) : FHandle(handle) {}
  ~Owned() { Close(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  HANDLE Get() const { return FHandle; }
  // For calls that store a new handle here. Whatever was held before is overwritten without being
  // closed, so use it on an empty object.
  HANDLE* Out() { return &FHandle; }
  // The member is cleared before the handle is closed, so a second call, or the destructor after
  // an explicit close, does nothing and reports TRUE. That matters because a closed value could by
  // then belong to a new object.
  BOOL Close() {
    const HANDLE handle = FHandle;
    FHandle = nullptr;
    return handle != nullptr ? CloseHandle(handle) : TRUE;
  }

 private:
  HANDLE FHandle = nullptr;
};

struct Pipe {
  // Both ends are inheritable, so what keeps an end out of a child is the choice of handles given
  // to it. A failure is recorded without stopping the test, since a constructor cannot use ASSERT.
  Pipe() {
    SECURITY_ATTRIBUTES attributes = Inheritable();
    EXPECT_TRUE(CreatePipe(Read.Out(), Write.Out(), &attributes, 0));
  }
  Owned Read;
  Owned Write;
};

// Both handles stay null until Start succeeds. Destroying a Child closes them but does not end the
// process, so a test that starts one that never ends must terminate it. The Id is a plain number
// and can still be used after the handles are closed.
struct Child {
  Owned Process;
  Owned Thread;
  DWORD Id = 0;
};

// Starts a child the way the program starts its probe: standard handles given, hidden.
BOOL Start(const String& commandLine, HANDLE input, HANDLE output, HANDLE error, Child& child,
           LPCWSTR directory = nullptr, DWORD flags = NORMAL_PRIORITY_CLASS) {
  // CreateProcessW may write into its command line, so it gets a copy of its own and the caller's
  // string stays untouched.
  String buffer = commandLine;
  SECURITY_ATTRIBUTES attributes = Inheritable();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION info{};
  // With no application name, the first word of the command line names the program. Handle
  // inheritance has to be on for the standard handles in startup to reach the child.
  const BOOL started = CreateProcessW(nullptr, PWideChar(buffer), &attributes, &attributes, TRUE,
                                      flags, nullptr, directory, &startup, &info);
  // On failure child is left as it was. Tests ask GetLastError right after Start returns, so no
  // call that could change the error belongs between here and the return.
  if (started) {
    *child.Process.Out() = info.hProcess;
    *child.Thread.Out() = info.hThread;
    child.Id = info.dwProcessId;
  }
  return started;
}

// Ask for no more than a peek has reported, at least one byte, or ReadFile may block. The string
// is cut to what really arrived, and is empty after a failed read.
std::string ReadWaiting(HANDLE readEnd, DWORD waiting) {
  std::string bytes(waiting, '\0');
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(readEnd, bytes.data(), waiting, &got, nullptr));
  bytes.resize(got);
  return bytes;
}

// Reads as the probe does, asking only for what is waiting, until every writer has gone. The
// caller has closed its own write end.
std::string Drain(HANDLE readEnd) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    DWORD waiting = 0;
    // A failing peek is the normal way out: it means that the last writer has gone and the pipe is
    // empty. While bytes remain the peek succeeds, so nothing written before the child ended is
    // lost.
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr)) {
      EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
      return output;
    }
    if (waiting > 0) {
      output += ReadWaiting(readEnd, waiting);
      // Goes straight back to the peek, so a large output is not slowed by the sleep. The deadline
      // is therefore looked at only when nothing is waiting.
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the child's output did not end";
      return output;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// The child's whole output, then its exit code once it has ended.
std::string Collect(HANDLE readEnd, HANDLE process, DWORD& exitCode) {
  // The output has to be drained before the wait. A child with more to write than the pipe holds
  // blocks until someone reads, and waiting for it first would never end.
  const std::string output = Drain(readEnd);
  // Set beforehand so that a failed query cannot pass for a real exit code.
  exitCode = STILL_ACTIVE;
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(process, &exitCode));
  return output;
}

std::string RunChild(const String& arguments, DWORD& exitCode) {
  Pipe out;
  Child child;
  EXPECT_TRUE(Start(ChildCommand(arguments), nullptr, out.Write.Get(), out.Write.Get(), child));
  // The child has its own copy of the write end. Were this one left open, the pipe would never
  // count as broken and Drain would run into its deadline.
  out.Write.Close();
  // After a failed start exitCode keeps the caller's value. That is why callers begin with a code
  // other than the one they expect: 1 where 0 is right, 0 where 3 is.
  if (child.Process.Get() == nullptr) return {};
  return Collect(out.Read.Get(), child.Process.Get(), exitCode);
}

// Splits at line feeds and drops a carriage return before them, so output reads the same on every
// system: "a\r\nb\n" gives "a" and "b". Blank lines are kept, but the final line feed adds none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Two digits make one byte, so "706c" gives "pl". An odd digit at the end is ignored, an empty
// string gives an empty one, and std::stoi throws on a pair that does not begin with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The arguments after the mode, as the child received them.
std::vector<std::string> EchoedArguments(const String& arguments) {
  DWORD exitCode = 1;
  std::vector<std::string> echoed;
  // The child writes one line of hex for each argument, so blanks, tabs and quotes survive the
  // split into lines. An empty argument arrives as a blank line, which Lines keeps and FromHex
  // turns back into an empty string.
  for (const std::string& line : Lines(RunChild(u"echo-args " + arguments, exitCode))) {
    echoed.push_back(FromHex(line));
  }
  EXPECT_EQ(exitCode, 0u);
  return echoed;
}

// This thread's children as the system lists them, zombies included; none where it lists none.
std::optional<std::set<DWORD>> ChildrenOfThisThread() {
  // No value means that the system cannot tell, which is not the same as an empty set, meaning no
  // children. The list belongs to one thread, so ask from the thread that started the child.
  if (!kPosixProcesses) return std::nullopt;
  std::ifstream list("/proc/thread-self/children");
  if (!list) return std::nullopt;
  std::set<DWORD> children;
  DWORD pid = 0;
  while (list >> pid) children.insert(pid);
  return children;
}

// Also false where no list can be had. Checks that a child is gone then pass without testing
// anything, and loops that wait for it to go end at once.
bool IsChildListed(DWORD pid) {
  const std::optional<std::set<DWORD>> children = ChildrenOfThisThread();
  return children && children->count(pid) > 0;
}

TEST(Processes, OutputAndErrorShareOnePipeAndTheExitCodeArrives) {
  DWORD exitCode = 0;
  // Start gets the same write end for output and error. The checks search for each text instead of
  // comparing the whole, which leaves the order of the two and the line endings open.
  const std::string output = RunChild(u"print-both hello 3", exitCode);
  EXPECT_NE(output.find("out:hello"), std::string::npos) << output;
  EXPECT_NE(output.find("err:hello"), std::string::npos) << output;
  EXPECT_EQ(exitCode, 3u);
}

TEST(Processes, OutputLargerThanThePipeArrivesWhole) {
  DWORD exitCode = 1;
  // Far more than a pipe usually holds (64 KiB by default on Linux), so the child can finish only
  // while Drain keeps emptying it. The size shows that nothing is lost, the search that nothing is
  // foreign.
  const std::string output = RunChild(u"flood 300000", exitCode);
  EXPECT_EQ(output.size(), 300000u);
  EXPECT_EQ(output.find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(exitCode, 0u);
}

TEST(Processes, ExitCodeReadsStillActiveUntilTheChildEnds) {
  Pipe in;
  Child child;
  // The child waits for a line on its input, and nothing is written until further down. It is
  // therefore sure to be running during the checks for STILL_ACTIVE and for the timeout.
  ASSERT_TRUE(Start(ChildCommand(u"copy-lines"), in.Read.Get(), nullptr, nullptr, child));
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(child.Process.Get(), 20), WAIT_TIMEOUT);

  const std::string quit = "quit\n";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(in.Write.Get(), quit.data(), static_cast<DWORD>(quit.size()), &written, nullptr));
  EXPECT_EQ(WaitForSingleObject(child.Process.Get(), INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, 0u);
}

// The way the program passes a media path: quoted, with whatever the path holds.
TEST(Processes, QuotedArgumentsArriveExactly) {
  const std::string windowsPath = "C:\\Program Files\\a \"b\" c.bik";
  // Within quotes a backslash before a quote makes the quote literal, and other backslashes stand
  // for themselves. A pair before the closing quote gives one, so the third argument ends in a
  // single backslash, and the empty quotes still count as an argument.
  EXPECT_EQ(EchoedArguments(u"\"C:\\Program Files\\a \\\"b\\\" c.bik\" plain \"trailing\\\\\" \"\" "
                            u"-identify"),
            (std::vector<std::string>{windowsPath, "plain", "trailing\\", "", "-identify"}));

  // ASCII only: on Windows the child reads its arguments in the system's code page.
  const std::vector<std::string> nasty = {
      "/media/My \"Game\" Videos/intro.bik",
      "/media/back\\slash\\\"quote\".bik",
      "ends in a quote\"",
      "ends in backslashes\\\\",
      "  blanks around  ",
      "-vo null -identify",
      "tab\there",
      "\"",
      "\\\\\\",
  };
  String arguments;
  // Each argument is quoted by itself and set off by a blank, then must come back unchanged.
  // Backslashes at the end are the hardest: left as they are, they would escape the closing quote
  // and run into the next argument.
  for (const std::string& argument : nasty) {
    arguments += u" " + QuoteCommandLineArgument(Utf8ToString(argument));
  }
  EXPECT_EQ(EchoedArguments(arguments), nasty);
}

TEST(Processes, CommandLinesUpToTheLimitStartLongerOnesFail) {
  const std::size_t fixed = ChildCommand(u"echo-args \"\"").size();
  // The sizes are unsigned, so a long directory would wrap the subtraction below. Fixed already
  // counts the two quotes: if it is 100, the filler is the limit less 100 and the whole line is
  // exactly at the limit.
  ASSERT_LT(fixed, MaxCommandLineLength);
  const String filler(MaxCommandLineLength - fixed, u'a');
  const String quoted = u"\"" + filler + u"\"";
  ASSERT_EQ(ChildCommand(u"echo-args " + quoted).size(), MaxCommandLineLength);

  const std::vector<std::string> echoed = EchoedArguments(quoted);
  ASSERT_EQ(echoed.size(), 1u);
  EXPECT_EQ(echoed[0], StringToUtf8(filler));

  // Windows refuses one character more; Wine does not check.
  if (!kPosixProcesses) return;
  Child child;
  // The "b" after the closing quote joins the same argument, so the line grows by exactly one
  // character.
  EXPECT_FALSE(
      Start(ChildCommand(u"echo-args " + quoted + u"b"), nullptr, nullptr, nullptr, child));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST(Processes, AChildSeesOnlyItsStandardDescriptors) {
  if (!kPosixProcesses) GTEST_SKIP() << "descriptors are listed on Linux only";
  Pipe out;
  Pipe unrelated;  // inheritable, but given to nobody
  // Opened without close-on-exec, as libraries often do.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(
      std::fopen(StringToUtf8(Application->ExeName()).c_str(), "rb"), &std::fclose);
  ASSERT_NE(opened, nullptr);
  Child child;
  // Only the output is given. Input and error are left null to see what the child finds in their
  // place.
  ASSERT_TRUE(Start(ChildCommand(u"list-fds"), nullptr, out.Write.Get(), nullptr, child));
  out.Write.Close();
  DWORD exitCode = 1;
  const std::vector<std::string> lines =
      Lines(Collect(out.Read.Get(), child.Process.Get(), exitCode));
  EXPECT_EQ(exitCode, 0u);
  ASSERT_FALSE(lines.empty());
  if (lines[0] == "unsupported") GTEST_SKIP() << "this system lists no descriptors";

  std::set<int> fds;
  // A line is a number, a blank and what the descriptor refers to: "0 /dev/null" splits into 0 and
  // "/dev/null". Comparing the whole set afterwards catches a descriptor too many as well as one
  // missing.
  for (const std::string& line : lines) {
    const std::size_t blank = line.find(' ');
    const int fd = std::stoi(line.substr(0, blank));
    fds.insert(fd);
    // A standard handle left out is there all the same, reading and writing nothing.
    if (fd == 0 || fd == 2) {
      EXPECT_EQ(line.substr(blank + 1), "/dev/null") << line;
    }
  }
  EXPECT_EQ(fds, (std::set<int>{0, 1, 2}));
}

// The play invocation's way: no standard handles given, its own session.
TEST(Processes, WithoutStandardHandlesAChildSharesThisProgramsOwn) {
  if (!kPosixProcesses) GTEST_SKIP() << "descriptors are listed on Linux only";
  // Taken before anything here opens a file, which might take a free descriptor below 3.
  std::vector<std::string> expected;
  for (int fd = 0; fd < 3; ++fd) {
    std::error_code error;
    const std::filesystem::path own =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    // One this program lacks reaches the child as /dev/null.
    expected.push_back(std::to_string(fd) + " " + (error ? "/dev/null" : own.string()));
  }
  const testsupport::TempDir directory("contract");
  // The child's output is this program's own here and cannot be captured, so the child writes its
  // list to a file.
  const std::filesystem::path listing = directory.Path() / "fds";
  String commandLine = ChildCommand(u"list-fds " + QuoteCommandLineArgument(listing.u16string()));
  SECURITY_ATTRIBUTES attributes = Inheritable();
  STARTUPINFOW startup{};
  // The flags stay zero, so no standard handles are passed, unlike in Start.
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, PWideChar(commandLine), &attributes, &attributes, TRUE,
                             DETACHED_PROCESS | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                             &info));
  const Owned process(info.hProcess);
  const Owned thread(info.hThread);
  EXPECT_EQ(WaitForSingleObject(process.Get(), INFINITE), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  ASSERT_TRUE(GetExitCodeProcess(process.Get(), &exitCode));
  ASSERT_EQ(exitCode, 0u);

  std::ifstream file(listing);
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<std::string> lines = Lines(text.str());
  ASSERT_FALSE(lines.empty());
  if (lines[0] == "unsupported") GTEST_SKIP() << "this system lists no descriptors";

  EXPECT_EQ(lines, expected);
}

TEST(Processes, ACurrentDirectoryIsTheChildsAndAMissingOneFails) {
  const testsupport::TempDir directory("contract");
  const String path = directory.Path().u16string();
  Pipe out;
  Child child;
  ASSERT_TRUE(
      Start(ChildCommand(u"print-cwd"), nullptr, out.Write.Get(), nullptr, child, PWideChar(path)));
  out.Write.Close();
  DWORD exitCode = 1;
  const std::vector<std::string> lines =
      Lines(Collect(out.Read.Get(), child.Process.Get(), exitCode));
  ASSERT_EQ(lines.size(), 1u);
  // Compares the directories themselves and not their names, because the child may report the same
  // one by another path, for instance with a symbolic link resolved.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(lines[0]), directory.Path()))
      << lines[0];

  const String missing = (directory.Path() / "missing").u16string();
  Child never;
  EXPECT_FALSE(
      Start(ChildCommand(u"print-cwd"), nullptr, nullptr, nullptr, never, PWideChar(missing)));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST(Processes, TerminateEndsAChildThatNeverEndsAndLeavesNoZombie) {
  Pipe in;  // never written: the child ignores it
  Child child;
  ASSERT_TRUE(Start(ChildCommand(u"sleep-forever"), in.Read.Get(), nullptr, nullptr, child));
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, STILL_ACTIVE);

  EXPECT_TRUE(TerminateProcess(child.Process.Get(), 7));
  EXPECT_EQ(WaitForSingleObject(child.Process.Get(), INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, 7u);
  // Both handles are still open at this point: terminating and waiting have to be enough to reap
  // the child, without a close.
  EXPECT_FALSE(IsChildListed(child.Id));
  EXPECT_TRUE(child.Process.Close());
  EXPECT_TRUE(child.Thread.Close());
}

TEST(Processes, TerminatingAnEndedChildKeepsItsExitCode) {
  Pipe out;
  Child child;
  ASSERT_TRUE(Start(ChildCommand(u"print-both x 3"), nullptr, out.Write.Get(), nullptr, child));
  out.Write.Close();
  DWORD exitCode = 0;
  // Returns only after the child has ended, so the call to TerminateProcess below surely meets a
  // finished process.
  Collect(out.Read.Get(), child.Process.Get(), exitCode);
  ASSERT_EQ(exitCode, 3u);
  // Whether this reports success differs between systems; what is seen afterwards does not.
  TerminateProcess(child.Process.Get(), 9);
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, 3u);
}

TEST(Processes, ClosingTheHandleOfARunningChildLeavesItRunning) {
  Pipe in;
  Pipe out;
  Child child;
  ASSERT_TRUE(Start(ChildCommand(u"copy-lines"), in.Read.Get(), out.Write.Get(), nullptr, child));
  out.Write.Close();
  // Kept apart because the handles go next, and from then on the number is all that is left to
  // look the child up by.
  const DWORD pid = child.Id;
  EXPECT_TRUE(child.Process.Close());
  EXPECT_TRUE(child.Thread.Close());

  const std::string ping = "ping\n";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(in.Write.Get(), ping.data(), static_cast<DWORD>(ping.size()), &written, nullptr));
  std::string echoed;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (echoed.find("ping") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    DWORD waiting = 0;
    // The peek must succeed each time: a broken pipe would mean that the child, now the only
    // writer, had ended with its handles.
    ASSERT_TRUE(PeekNamedPipe(out.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
    if (waiting > 0) echoed += ReadWaiting(out.Read.Get(), waiting);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_NE(echoed.find("ping"), std::string::npos) << "the child no longer answers";

  const std::string quit = "quit\n";
  ASSERT_TRUE(
      WriteFile(in.Write.Get(), quit.data(), static_cast<DWORD>(quit.size()), &written, nullptr));
  Drain(out.Read.Get());
  // Once it has ended it is reaped by the layer's next calls, without a handle to it.
  while (IsChildListed(pid) && std::chrono::steady_clock::now() < deadline) {
    // Creating and closing a pipe in each round gives the layer calls in which it can reap the
    // child. Looking at the list alone makes none.
    Pipe reapsOnClose;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(IsChildListed(pid)) << "a zombie was left";
}

TEST(Processes, AProgramThatCannotRunFailsToStartAndLeavesNoZombie) {
  const testsupport::TempDir directory("contract");
  const std::filesystem::path text = directory.Path() / "not-a-program";
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // anything tries to run it.
  std::ofstream(text) << "plain text\n";
  // Children from elsewhere may already be listed, so only those that appear between the two lists
  // count as left behind.
  const std::optional<std::set<DWORD>> before = ChildrenOfThisThread();

  struct Case {
    String commandLine;
    bool fileNotFound;  // the one code every system agrees on
  };
  const Case cases[] = {
      {u"\"" + (directory.Path() / "no-such-program").u16string() + u"\" x", true},
      {u"vidorra-no-such-program-anywhere x", true},
      {u"\"" + text.u16string() + u"\" x", false},
  };
  for (const Case& c : cases) {
    Child child;
    EXPECT_FALSE(Start(c.commandLine, nullptr, nullptr, nullptr, child))
        << StringToUtf8(c.commandLine);
    if (c.fileNotFound) {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << StringToUtf8(c.commandLine);
    }
  }

  const std::optional<std::set<DWORD>> after = ChildrenOfThisThread();
  if (before && after) {
    for (DWORD pid : *after) EXPECT_EQ(before->count(pid), 1u) << "child " << pid << " was left";
  }
}

TEST(Processes, AnEmptyCommandLineFails) {
  Child child;
  EXPECT_FALSE(Start(u"", nullptr, nullptr, nullptr, child));
  // Wine reads a null command line before it checks it.
  if (!kPosixProcesses) return;
  SECURITY_ATTRIBUTES attributes = Inheritable();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Neither an application nor a command line is given, so there is nothing to start.
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, &attributes, &attributes, TRUE,
                              NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &info));
}

TEST(Processes, ASuspendedChildRunsOnlyOnceResumed) {
  Pipe out;
  Child child;
  ASSERT_TRUE(Start(ChildCommand(u"print-both held 4"), nullptr, out.Write.Get(), nullptr, child,
                    nullptr, CREATE_SUSPENDED));
  out.Write.Close();
  // Time enough for a child that was not held to write its line, so that the empty pipe below
  // means something. The count starts at 1, hence the zero must come from the peek.
  std::this_thread::sleep_for(300ms);
  DWORD waiting = 1;
  ASSERT_TRUE(PeekNamedPipe(out.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, 0u) << "a suspended child wrote";
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, STILL_ACTIVE);

  // ResumeThread returns the suspend count from before the call: 1 for a thread that was held
  // once, 0 for one that was not suspended.
  EXPECT_EQ(ResumeThread(child.Thread.Get()), 1u);
  EXPECT_EQ(Lines(Drain(out.Read.Get())), std::vector<std::string>{"out:held"});
  ASSERT_EQ(WaitForSingleObject(child.Process.Get(), 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, 4u);
  // Running already: nothing to resume.
  EXPECT_EQ(ResumeThread(child.Thread.Get()), 0u);
}

// The player's job: closing its last handle ends the children in it, and only those.
TEST(Processes, ClosingAKillOnCloseJobEndsTheChildrenInIt) {
  Owned job(CreateJobObjectW(nullptr, nullptr));
  ASSERT_NE(job.Get(), nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ASSERT_TRUE(SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                      sizeof limits));
  Child inside;
  Child outside;
  // Started suspended and put into the job before it is resumed, so the child runs no code of its
  // own outside the job.
  ASSERT_TRUE(Start(ChildCommand(u"sleep-forever"), nullptr, nullptr, nullptr, inside, nullptr,
                    CREATE_SUSPENDED));
  ASSERT_TRUE(AssignProcessToJobObject(job.Get(), inside.Process.Get()));
  EXPECT_EQ(ResumeThread(inside.Thread.Get()), 1u);
  ASSERT_TRUE(Start(ChildCommand(u"sleep-forever"), nullptr, nullptr, nullptr, outside));

  // Shows that the child is alive while the job is open. Otherwise its end below could have had
  // another cause.
  EXPECT_EQ(WaitForSingleObject(inside.Process.Get(), 200), WAIT_TIMEOUT);
  EXPECT_TRUE(job.Close());
  EXPECT_EQ(WaitForSingleObject(inside.Process.Get(), 10000), WAIT_OBJECT_0)
      << "the job's child outlived the job";
  EXPECT_EQ(WaitForSingleObject(outside.Process.Get(), 500), WAIT_TIMEOUT)
      << "a child outside the job ended with it";
  // Closing its handle would leave this one running for good, so it has to be ended here.
  EXPECT_TRUE(TerminateProcess(outside.Process.Get(), 0));
}

// A child that ends while nobody asks is reaped at once, and its exit code is still there.
TEST(Processes, AChildThatEndsByItselfIsReapedAtOnceAndKeepsItsCode) {
  Child child;
  ASSERT_TRUE(Start(ChildCommand(u"print-both gone 6"), nullptr, nullptr, nullptr, child));
  if (ChildrenOfThisThread()) {
    // The loop reads only the system's list and makes no process calls, so nothing it does can
    // prompt the reaping. The wait on the handle comes afterwards for the same reason.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (IsChildListed(child.Id) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(IsChildListed(child.Id)) << "an ended child is still a zombie after 2 s";
  }
  ASSERT_EQ(WaitForSingleObject(child.Process.Get(), 10000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, 6u);
}

// The first line the child writes, once it is whole; empty if none comes.
std::string FirstLine(HANDLE readEnd) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr)) break;
    if (waiting > 0) {
      // One byte at a time, so whatever follows the line feed stays in the pipe for a later read.
      text += ReadWaiting(readEnd, 1);
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  const std::vector<std::string> lines = Lines(text);
  return lines.empty() ? std::string() : lines[0];
}

// Where the system cannot say whether the process runs, it counts as not running.
bool Runs(DWORD pid) { return testsupport::ProcessRuns(static_cast<long>(pid)).value_or(false); }

struct GroupCase {
  const char* name;
  const char16_t* then;  // what the child does once its helper runs
  bool terminate;
  DWORD exitCode;
};

// A player that starts a helper: the helper ends with it, whether the player is terminated or
// ends by itself, as a job's processes end on Windows.
TEST(Processes, WhatAChildStartsInItsGroupEndsWithIt) {
  if (!kPosixProcesses) GTEST_SKIP() << "process groups are Linux's; Windows has the job for it";
  // The first child stays until it is terminated and so must report the 7 it was given. The second
  // ends by itself with 0. The helper has to go in both cases.
  const GroupCase cases[] = {{"terminated", u"stay", true, 7},
                             {"ended by itself", u"end", false, 0}};
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe out;
    Child child;
    ASSERT_TRUE(Start(ChildCommand(String(u"spawn-helper ") + c.then), nullptr, out.Write.Get(),
                      nullptr, child));
    out.Write.Close();
    const std::string line = FirstLine(out.Read.Get());
    // Finding the word at position 0 makes this a test for the beginning of the line. The number
    // starts after those seven characters, so "helper 4321" gives 4321.
    ASSERT_EQ(line.rfind("helper ", 0), 0u) << line;
    const auto helper = static_cast<DWORD>(std::stoul(line.substr(7)));
    // One that ends at once may take its helper with it before this looks.
    if (c.terminate) {
      ASSERT_TRUE(Runs(helper));
      EXPECT_TRUE(TerminateProcess(child.Process.Get(), c.exitCode));
    }
    ASSERT_EQ(WaitForSingleObject(child.Process.Get(), 10000), WAIT_OBJECT_0);
    DWORD exitCode = STILL_ACTIVE;
    ASSERT_TRUE(GetExitCodeProcess(child.Process.Get(), &exitCode));
    EXPECT_EQ(exitCode, c.exitCode);
    // The helper may end a little after the child it belongs to, so it is polled for and not
    // checked once.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !Runs(helper); }, 10s))
        << "the child's helper " << helper << " outlived it";
  }
}

// A killed child that cannot be reaped yet (here: one held by a tracer, whose end reaches its
// parent only once the tracer lets go; as one stuck in a read of a dead file system would be):
// terminating it returns all the same, and it is reaped once it can be, with the code it was
// terminated with.
TEST(Processes, TerminateReturnsWhileTheKilledChildCannotBeReapedAndReapsItLater) {
  if (!kPosixProcesses) GTEST_SKIP() << "Windows' TerminateProcess never waits";
  Child victim;
  ASSERT_TRUE(Start(ChildCommand(u"sleep-forever"), nullptr, nullptr, nullptr, victim));
  Pipe in;
  Pipe out;
  Child tracer;
  ASSERT_TRUE(Start(ChildCommand(u"trace " + UIntToStr(victim.Id)), in.Read.Get(), out.Write.Get(),
                    nullptr, tracer));
  out.Write.Close();
  // The answer has to be awaited: terminated before the tracer holds it, the victim could be
  // reaped at once and the test would show nothing.
  const std::string answer = FirstLine(out.Read.Get());
  if (answer != "attached") {
    EXPECT_FALSE(testsupport::InputsRequired()) << "the system refused the tracer: " << answer;
    // The victim never ends by itself, so it must be terminated before the test is skipped.
    TerminateProcess(victim.Process.Get(), 0);
    GTEST_SKIP() << "this system lets no process trace another: " << answer;
  }
  const auto release = [&] {
    const std::string quit = "quit\n";
    DWORD written = 0;
    WriteFile(in.Write.Get(), quit.data(), static_cast<DWORD>(quit.size()), &written, nullptr);
  };

  const auto start = std::chrono::steady_clock::now();
  // Runs on a thread of its own so that a call that hangs can be noticed: wait_for gives up after
  // kPatience, where a direct call would hold up the whole test.
  std::future<BOOL> terminated =
      std::async(std::launch::async, [&] { return TerminateProcess(victim.Process.Get(), 7); });
  const bool returned = terminated.wait_for(kPatience) == std::future_status::ready;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // This must come before the ASSERT, which leaves the function. The destructor of a future from
  // std::async waits for its thread, and that would hang as long as the tracer keeps hold of the
  // victim.
  if (!returned) release();
  ASSERT_TRUE(returned) << "TerminateProcess waits for a child that cannot be reaped";
  EXPECT_TRUE(terminated.get());
  std::printf("TerminateProcess of a child that cannot be reaped returned after %lld ms\n",
              static_cast<long long>(took.count()));
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeProcess(victim.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, STILL_ACTIVE) << "the tracer let go of it too early";
  // Terminated but not yet reaped, the victim still counts as running for a wait as well as for
  // its exit code.
  EXPECT_EQ(WaitForSingleObject(victim.Process.Get(), 100), WAIT_TIMEOUT);

  release();
  ASSERT_EQ(WaitForSingleObject(victim.Process.Get(), 60000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(victim.Process.Get(), &exitCode));
  EXPECT_EQ(exitCode, 7u);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !IsChildListed(victim.Id); }, 10s))
      << "a zombie was left";
  EXPECT_EQ(WaitForSingleObject(tracer.Process.Get(), 60000), WAIT_OBJECT_0);
}

// The identify run's way to a file: a child started while the alias lives reads the file through
// it, and the alias names nothing of the file's, nor anything beside it; without an alias the
// child gets no descriptor for it.
TEST(Processes, AFileAliasReachesTheChildrenStartedWhileItLives) {
  const testsupport::TempDir directory("contract");
  const std::filesystem::path first = directory.Path() / "secret first.bik";
  const std::filesystem::path second = directory.Path() / "secret second.bik";
  std::ofstream(first, std::ios::binary) << "first file\n";
  std::ofstream(second, std::ios::binary) << "second file\n";
  // A neighbour whose name also holds "secret", so the search below would notice if the listed
  // directory were the real one.
  std::ofstream(directory.Path() / "secret first.srt", std::ios::binary) << "beside\n";
  DWORD exitCode = 1;
  {
    const TFileAlias alias(first.u16string());
    ASSERT_FALSE(alias.Path().empty());
    {
      // A second one at the same time is a name of its own.
      const TFileAlias other(second.u16string());
      ASSERT_FALSE(other.Path().empty());
      EXPECT_NE(other.Path(), alias.Path());
      EXPECT_EQ(Lines(RunChild(u"read-file " + QuoteCommandLineArgument(other.Path()), exitCode)),
                std::vector<std::string>{"second file"});
    }
    // The other alias is gone by now, and this one must still lead to its own file.
    EXPECT_EQ(Lines(RunChild(u"read-file " + QuoteCommandLineArgument(alias.Path()), exitCode)),
              std::vector<std::string>{"first file"});
    EXPECT_EQ(exitCode, 0u);
    if (kPosixProcesses) {
      EXPECT_EQ(StringToUtf8(alias.Path()).find("secret"), std::string::npos);
      const std::string beside = RunChild(
          u"list-dir " + QuoteCommandLineArgument(ExtractFilePath(alias.Path())), exitCode);
      // An empty answer would pass the two searches below without proving anything, so the listing
      // must have written something.
      EXPECT_FALSE(beside.empty());
      EXPECT_EQ(beside.find("secret"), std::string::npos) << beside;
      EXPECT_EQ(beside.find("unreadable"), std::string::npos) << beside;
    }
  }
  if (!kPosixProcesses) return;
  std::set<int> fds;
  // Both aliases have been destroyed, so a child started now should have its three standard
  // descriptors and no more.
  for (const std::string& line : Lines(RunChild(u"list-fds", exitCode))) {
    fds.insert(std::stoi(line.substr(0, line.find(' '))));
  }
  EXPECT_EQ(fds, (std::set<int>{0, 1, 2})) << "an alias outlived its object";
}

TEST(Pipes, PeekCountsWithoutBlockingOrConsuming) {
  Pipe pipe;
  // The counts start at 99 so that a zero can only have been written by the call.
  DWORD waiting = 99;
  DWORD read = 99;
  DWORD left = 99;
  ASSERT_TRUE(PeekNamedPipe(pipe.Read.Get(), nullptr, 0, &read, &waiting, &left));
  EXPECT_EQ(waiting, 0u);

  const std::string text = "ID_VIDEO_WIDTH=640\n";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(pipe.Write.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  EXPECT_EQ(written, text.size());
  ASSERT_TRUE(PeekNamedPipe(pipe.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, text.size());
  ASSERT_TRUE(PeekNamedPipe(pipe.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, text.size());

  // Four of the 19 bytes are taken, so the next peek must report 15. The two peeks before this
  // reported 19 each, which shows that looking consumes nothing.
  EXPECT_EQ(ReadWaiting(pipe.Read.Get(), 4), "ID_V");
  ASSERT_TRUE(PeekNamedPipe(pipe.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, text.size() - 4);
  EXPECT_EQ(ReadWaiting(pipe.Read.Get(), waiting), text.substr(4));
  ASSERT_TRUE(PeekNamedPipe(pipe.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, 0u);
}

TEST(Pipes, AClosedWriterBreaksThePipeOnceItIsDrained) {
  Pipe pipe;
  const std::string text = "abc";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(pipe.Write.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  ASSERT_TRUE(pipe.Write.Close());

  DWORD waiting = 0;
  // The writer has gone, but three bytes are left, so the peek still succeeds. It fails only once
  // they have been read.
  ASSERT_TRUE(PeekNamedPipe(pipe.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(waiting, 3u);
  EXPECT_EQ(ReadWaiting(pipe.Read.Get(), waiting), "abc");

  EXPECT_FALSE(PeekNamedPipe(pipe.Read.Get(), nullptr, 0, nullptr, &waiting, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  char byte = 0;
  DWORD got = 99;
  EXPECT_FALSE(ReadFile(pipe.Read.Get(), &byte, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_EQ(got, 0u);
}

TEST(Pipes, WritingWithNoReaderFailsWithoutEndingTheProgram) {
  Pipe pipe;
  ASSERT_TRUE(pipe.Read.Close());
  const char byte = 'x';
  DWORD written = 0;
  // On POSIX systems such a write raises SIGPIPE, which by default ends the process. Getting as
  // far as the check is therefore part of the test.
  EXPECT_FALSE(WriteFile(pipe.Write.Get(), &byte, 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
}

TEST(Handles, BadHandlesFailWithInvalidHandle) {
  // Nothing is created after the close, so no new object can take the closed handle's value.
  Pipe pipe;
  const HANDLE aPipe = pipe.Read.Get();
  HANDLE closed = nullptr;
  {
    Pipe gone;
    // Only the value is copied. The Pipe closes the handle at the end of this block, which leaves
    // a number that once was valid.
    closed = gone.Write.Get();
  }

  struct Case {
    const char* call;
    HANDLE handle;
  };
  const Case cases[] = {{"null", nullptr}, {"closed", closed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    char byte = 0;
    DWORD number = 0;
    EXPECT_FALSE(CloseHandle(c.handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(c.handle, &byte, 1, &number, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(c.handle, &byte, 1, &number, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(PeekNamedPipe(c.handle, nullptr, 0, nullptr, &number, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetExitCodeProcess(c.handle, &number));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(TerminateProcess(c.handle, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // With a timeout of 0 the call never blocks, and WAIT_FAILED tells a bad handle from one that
    // is merely not signalled yet.
    EXPECT_EQ(WaitForSingleObject(c.handle, 0), WAIT_FAILED);
  }

  // A pipe is no process.
  DWORD exitCode = 0;
  // The handle is open but of the wrong kind, and that gives the same error as a closed one.
  EXPECT_FALSE(GetExitCodeProcess(aPipe, &exitCode));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(TerminateProcess(aPipe, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Clock, TickCountGoesForward) {
  const DWORD first = GetTickCount();
  std::this_thread::sleep_for(50ms);
  const DWORD second = GetTickCount();
  // Unsigned arithmetic: right across the 49-day wrap too.
  EXPECT_GE(static_cast<DWORD>(second - first), 25u);
  // A clock that went back by one would give 0xFFFFFFFF, which only this upper bound catches.
  // Across the wrap, 0x00000022 less 0xFFFFFFF0 is 0x32, the right 50 ms. The lower bound of 25
  // leaves room for a coarse tick.
  EXPECT_LT(static_cast<DWORD>(second - first), 0x80000000u);
}

}  // namespace
