// SPDX-License-Identifier: GPL-2.0-or-later
// Jobs: a group of children that ends with its last handle. The program's own end is the
// kernel's part: every child has the parent-death signal (Spawn.cpp), so a program killed
// outright takes its children with it, as Windows ends a kill-on-close job then.
#include <memory>
#include <mutex>

#include "HandleObjects.h"

using namespace posix;

void Job::HandleClosedLocked() {
  if (!FKillOnClose) return;
  for (const std::weak_ptr<Process>& member : FMembers) {
    if (const std::shared_ptr<Process> child = member.lock()) KillLocked(*child);
  }
}

HANDLE CreateJobObjectW(SECURITY_ATTRIBUTES* /*attributes*/, LPCWSTR name) {
  // A named job would be shared with other programs; nothing here shares one.
  if (name != nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  return Add(registry, std::make_shared<Job>());
}

BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD length) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  const std::shared_ptr<Object> object = FindLocked(registry, job);
  if (!object || object->FKind != Kind::Job) return Fail(ERROR_INVALID_HANDLE);
  if (infoClass != JobObjectExtendedLimitInformation || info == nullptr ||
      length != sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const DWORD flags = static_cast<const JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(info)
                          ->BasicLimitInformation.LimitFlags;
  // A limit that is not kept here must not read as set.
  if ((flags & ~JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0) return Fail(ERROR_INVALID_PARAMETER);
  static_cast<Job&>(*object).FKillOnClose = (flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
  return TRUE;
}

BOOL AssignProcessToJobObject(HANDLE job, HANDLE process) {
  Registry& registry = Objects();
  const std::lock_guard<std::mutex> lock(registry.FLock);
  const std::shared_ptr<Object> group = FindLocked(registry, job);
  const std::shared_ptr<Object> child = FindLocked(registry, process);
  if (!group || group->FKind != Kind::Job || !child || child->FKind != Kind::Process) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  auto& members = static_cast<Job&>(*group).FMembers;
  // Members that are gone are dropped, so a job that lives long does not grow.
  std::erase_if(members, [](const std::weak_ptr<Process>& member) { return member.expired(); });
  members.push_back(std::static_pointer_cast<Process>(child));
  return TRUE;
}
