// An exclusive lock that a process holds on a lock file for as long as it
// keeps the descriptor open (and hands on to the programs it starts). The
// file's name is part of the lock: the last holder removes the file, and a
// later taker that finds its file removed meanwhile opens the new one.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace platform {

// Opens `path` (created owner-only, never through a symbolic link) and takes
// its lock without waiting. The descriptor holding the lock, or an empty one
// when another holder has it. Raises the runtime's error when the file
// cannot be opened or locked, and 70 naming the file and its owner when it
// belongs to another user (neither this one nor root), whose file is never
// opened for writing, locked or removed.
UniqueFd TryLockFile(const std::string& path);

// Removes `path` when it still names the file locked through `fd`; another
// taker's newer file stays. Never raises.
void RemoveLockFile(const std::string& path, int fd);

}  // namespace platform
