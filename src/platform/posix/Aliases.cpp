// SPDX-License-Identifier: GPL-2.0-or-later
// File aliases: a file's name for a child, as the descriptor the child is given.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "../System.h"
#include "HandleObjects.h"

namespace posix {

AliasTable& Aliases() {
  union Holder {
    Holder() : FTable() {}
    ~Holder() {}
    AliasTable FTable;
  };
  static Holder holder;
  return holder.FTable;
}

}  // namespace posix

// The file opened here and its descriptor handed to each child at a fixed number: the child
// opens its own "/proc/self/fd/N", which names no folder of anyone's and writes nothing to disk,
// so nothing is left to clean up however this program ends. Opened without blocking, so that a
// FIFO does not hold the window here; the child's own open of the path is its own.
TFileAlias::TFileAlias(const String& path) {
  const std::string name = StringToFileName(path);
  if (name.empty()) return;
  const int fd =
      posix::AboveStandard(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd < 0) return;
  posix::AliasTable& table = posix::Aliases();
  const std::lock_guard<std::mutex> lock(table.FLock);
  const auto free = std::find(table.FSlots.begin(), table.FSlots.end(), -1);
  const auto slot = static_cast<int>(free - table.FSlots.begin());
  if (free == table.FSlots.end()) {
    table.FSlots.push_back(fd);
  } else {
    *free = fd;
  }
  FSlot = slot;
  FPath = Utf8ToString("/proc/self/fd/" + std::to_string(posix::FirstAliasFd + slot));
}

TFileAlias::~TFileAlias() {
  if (FSlot < 0) return;
  posix::AliasTable& table = posix::Aliases();
  const std::lock_guard<std::mutex> lock(table.FLock);
  auto& slots = table.FSlots;
  ::close(slots.at(static_cast<std::size_t>(FSlot)));
  slots[static_cast<std::size_t>(FSlot)] = -1;
  while (!slots.empty() && slots.back() < 0) slots.pop_back();
}
