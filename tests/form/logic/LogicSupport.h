// SPDX-License-Identifier: GPL-2.0-or-later
// The logic tests' names for the shared test support: program and media directories with the
// stand-in player, fixtures, the stand-in's records, and what this process has left open or
// running.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "ProgramSupport.h"
#include "StandinRecord.h"
#include "TestSupport.h"

namespace logic {

using testsupport::ToPath;
using testsupport::ToString;
using TempDir = testsupport::ProgramTempDir;

using testsupport::PlacePlayer;
// The player whose identity this test program links: the stand-in, or the real player.
inline std::filesystem::path TestPlayer() { return std::filesystem::path(VIDORRA_TEST_PLAYER); }
inline void PlaceTestPlayer(const std::filesystem::path& dir) { PlacePlayer(dir, TestPlayer()); }

using testsupport::IsIdentifyName;
using testsupport::WriteBytes;
using testsupport::WriteFixture;

using StandinRecord = standin::Record;
// The record named name in dir, waiting up to wait for the run to write it.
inline std::optional<StandinRecord> ReadRecord(
    const std::filesystem::path& dir, const char* name,
    std::chrono::milliseconds wait = std::chrono::seconds(5)) {
  return testsupport::WaitForRecord(dir / name, wait);
}

using testsupport::ChildProcessCount;
using testsupport::DescriptorsExhausted;
using testsupport::OpenDescriptorCount;
using testsupport::ProcessRuns;
using testsupport::ReadableAnyway;
using testsupport::WaitUntil;

}  // namespace logic
