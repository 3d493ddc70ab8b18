// A wait that wakes on a change in a folder (a file written, renamed into
// it, removed or given new attributes) rather than on a clock alone. Without
// inotify it still waits the given time, so a caller that tests what it
// waits for after each wait stays correct, only slower.
#pragma once

#include <chrono>
#include <string>

namespace platform {

class ChangeWait {
 public:
  enum class Woke { Timeout, FolderChanged };

  // Watches `folder`, which must exist.
  explicit ChangeWait(const std::string& folder);
  ~ChangeWait();
  ChangeWait(const ChangeWait&) = delete;
  ChangeWait& operator=(const ChangeWait&) = delete;

  // Blocks until something changed in the folder or `timeout` has passed.
  Woke Wait(std::chrono::milliseconds timeout);

 private:
  int inotify_ = -1;
};

}  // namespace platform
