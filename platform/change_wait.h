// A wait that wakes on what it waits for rather than on a clock: a change in
// a folder (a file written, renamed into it, removed or given new attributes), or the
// other end of a pipe writing or closing. Without inotify it still waits the
// given time, so a caller that tests what it waits for after each wait stays
// correct, only slower.
#pragma once

#include <chrono>
#include <string>

#include "platform/fileio.h"

namespace platform {

class ChangeWait {
 public:
  enum class Woke { Timeout, FolderChanged, PeerSignalled };

  // Watches `folder`, which must exist; `peerFd` (-1 for none) is the read
  // end of a pipe whose writer signals by writing or by closing it.
  ChangeWait(const std::string& folder, int peerFd);

  // Blocks until something happened or `timeout` has passed. A peer that has
  // signalled once reports it on every later call.
  Woke Wait(std::chrono::milliseconds timeout);

 private:
  fileio::UniqueFd inotify_;
  int peerFd_;
  bool peerSignalled_ = false;
};

}  // namespace platform
