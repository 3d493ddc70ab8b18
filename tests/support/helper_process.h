// Helper programs a test starts side by side (real second processes for
// cross-process locking) and awaits.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Starts `argv` (a path, no search) with the test's environment and standard
// streams; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& argv);

// The exit status of each process; -1 when it did not exit normally.
std::vector<int> WaitAll(const std::vector<pid_t>& pids);

}  // namespace testsupport
