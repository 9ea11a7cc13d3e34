// SPDX-License-Identifier: GPL-2.0-or-later
// The probe's output handling, read in pieces and in one piece. Shared by the fuzz target and the
// corpus replay: the bytes the player writes, and the points where the program happens to read,
// must not change what the probe learns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PlayForm.h"

namespace probecheck {

// What the probe makes of the player's output.
struct Outcome {
  std::string Raw;                    // the bytes collected from the pipe
  std::vector<std::u16string> Lines;  // FOutputLines after the parse
  int Width = 0;
  int Height = 0;
};

// The form a probe runs on: created once, on whatever backend the program is linked with.
TPlayForm& Form();

// Writes the bytes into a real pipe, cut at the boundaries (offsets into bytes, any order,
// repeats and out-of-range ones allowed), calls ReadPlayerOutput after each piece and once more
// at the end as the probe does after the player's exit, then parses what was collected.
Outcome ReadInPieces(std::string_view bytes, std::vector<std::size_t> boundaries);

// The same bytes handed to the parse in one piece.
Outcome ReadInOnePiece(std::string_view bytes);

// Empty when reading in pieces gives the same as one piece and collects exactly the bytes
// written; otherwise what differs, for the report.
std::string Compare(std::string_view bytes, const std::vector<std::size_t>& boundaries);

// A fuzz input: the first byte's low four bits give N, the next 2 * N bytes N boundaries (16-bit,
// little endian), the rest is the player's output. Short inputs simply give fewer boundaries.
struct Input {
  std::string_view Bytes;
  std::vector<std::size_t> Boundaries;
};
Input Decode(const std::uint8_t* data, std::size_t size);

}  // namespace probecheck
