// A wait that wakes on what it waits for rather than on a clock: a change in
// a folder (a file written, renamed into it, removed or given new
// attributes), or the other end of a pipe writing or closing. Without inotify
// it still waits the given time, so a caller that tests what it waits for
// after each wait stays correct, only slower.
#pragma once

#include <chrono>
#include <string>

#include "platform/fileio.h"

namespace platform {

class ChangeWait {
 public:
  enum class Woke { Timeout, FolderChanged, PeerSignalled };

  // Watches `folder`, which must exist.
  explicit ChangeWait(const std::string& folder);

  // Waits on `peerFd`, the read end of a pipe whose writer signals by writing
  // or by closing it, and watches no folder: when the peer is the one that
  // changes the folder and signals once it is done, a watch only adds
  // wake-ups, and closing an inotify instance waits out a kernel grace period
  // (milliseconds, tens under load) on the waiter's path.
  explicit ChangeWait(int peerFd);

  // Blocks until something happened or `timeout` has passed. A peer that has
  // signalled once reports it on every later call.
  Woke Wait(std::chrono::milliseconds timeout);

 private:
  fileio::UniqueFd inotify_;
  int peerFd_ = -1;
  bool peerSignalled_ = false;
};

}  // namespace platform
