// SPDX-License-Identifier: GPL-2.0-or-later
// The registry of the handles the POSIX services give out, and closing them.
#include "HandleCount.h"
#include "HandleObjects.h"

namespace posix {

Registry& Objects() {
  union Holder {
    Holder() : FRegistry() {}
    ~Holder() {}
    Registry FRegistry;
  };
  static Holder holder;
  return holder.FRegistry;
}

HANDLE Add(Registry& registry, std::shared_ptr<Object> object) {
  const HANDLE handle = object.get();
  registry.FObjects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<Object> FindLocked(Registry& registry, HANDLE handle) {
  const auto it = registry.FObjects.find(handle);
  return it == registry.FObjects.end() ? nullptr : it->second;
}

std::shared_ptr<PipeEnd> FindPipe(HANDLE handle) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  std::shared_ptr<Object> object = FindLocked(registry, handle);
  if (!object || (object->FKind != Kind::PipeRead && object->FKind != Kind::PipeWrite)) {
    return nullptr;
  }
  return std::static_pointer_cast<PipeEnd>(object);
}

}  // namespace posix

using namespace posix;

// Never kills a running child, as on Windows: its watch reaps it once it has ended. Closing a
// kill-on-close job's handle kills the children still in it.
BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<Object> object;
  {
    Registry& registry = Objects();
    const std::lock_guard<std::mutex> lock(registry.FLock);
    const auto it = registry.FObjects.find(handle);
    if (it == registry.FObjects.end()) return Fail(ERROR_INVALID_HANDLE);
    object = std::move(it->second);
    registry.FObjects.erase(it);
    object->HandleClosedLocked();
  }
  return TRUE;
}

// For tests only: a handle the program forgets to close shows here and nowhere else.
std::size_t PosixOpenHandleCount() {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  return registry.FObjects.size();
}
