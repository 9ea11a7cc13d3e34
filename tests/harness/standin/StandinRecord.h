// SPDX-License-Identifier: GPL-2.0-or-later
// Reading back what a stand-in run recorded (the record format is in StandinProtocol.h).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "StandinProtocol.h"

namespace standin {

// One run as the stand-in recorded it.
struct Record {
  long Pid = 0;
  std::string Cwd;
  std::string Fds;
  std::vector<std::string> Args;  // from argv[1] on
};

// The record in file as it is now; nothing when there is no such file.
inline std::optional<Record> ReadRecord(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Record record;
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "pid") record.Pid = std::atol(value.c_str());
    if (key == "cwd") record.Cwd = Unescape(value);
    if (key == "fds") record.Fds = value;
    if (key == "arg") record.Args.push_back(Unescape(value));
  }
  return record;
}

}  // namespace standin
