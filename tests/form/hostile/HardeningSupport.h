// SPDX-License-Identifier: GPL-2.0-or-later
// What the hostile-name, player-fault and soak tests share: a program directory of their own with
// the stand-in as its player, media fixtures, the stand-in's records, and this process's
// descriptors, children and memory as /proc shows them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "PlayForm.h"
#include "ProgramSupport.h"
#include "StandinRecord.h"
#include "TestSupport.h"

namespace hardening {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using testsupport::TempDir;

// A program directory with "mplayer" linked to the stand-in, made AppDir while it lives.
using formtest::ProgramDir;

// The path as the program's strings hold it, and back.
using testsupport::ToPath;
using testsupport::ToString;

// A media file the stand-in's identify run follows (see StandinProtocol.h).
using testsupport::WriteFixture;
// One of 640 x 480 that plays until it is ended.
void WritePlayableFixture(const fs::path& file);

// One run as the stand-in recorded it.
using Record = standin::Record;
using standin::ReadRecord;
// The record, once it exists, or nothing after the timeout.
inline std::optional<Record> WaitForRecord(const fs::path& file,
                                           Clock::duration timeout = std::chrono::seconds(10)) {
  return testsupport::WaitForRecord(file,
                                    std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
}

// Checks the condition until it holds or the timeout runs out.
inline bool WaitFor(const std::function<bool()>& condition,
                    Clock::duration timeout = std::chrono::seconds(10)) {
  return testsupport::WaitUntil(condition,
                                std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
}

// The arguments the contract gives each run, for this path and window.
std::vector<std::string> IdentifyArgs(const std::string& mediaPath);
std::vector<std::string> PlayArgs(std::uintptr_t window, const std::string& mediaPath);

// Every file and directory below dir, as relative paths in order.
std::vector<std::string> Tree(const fs::path& dir);

// This process as /proc shows it.
std::vector<std::string> OpenDescriptors();  // "N -> target", without the listing's own
std::vector<pid_t> Children();               // running or not yet reaped
std::vector<pid_t> Zombies();
long ResidentKiB();
bool ProcessGone(pid_t pid);   // no such process, or one that has ended and is not ours to reap
bool ProcessEnded(pid_t pid);  // gone, or ended and waiting to be reaped

// The main form on the backend the test is linked with, created as the program creates it, and
// destroyed with its OnDestroy when the object goes.
using testsupport::MainForm;

}  // namespace hardening
