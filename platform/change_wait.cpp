#include "platform/change_wait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

ChangeWait::ChangeWait(const std::string& folder) : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (inotify_ && ::inotify_add_watch(inotify_.get(), folder.c_str(),
                                      IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ONLYDIR) < 0)
    inotify_.reset();
}

ChangeWait::ChangeWait(int peerFd) : peerFd_(peerFd) {}

ChangeWait::Woke ChangeWait::Wait(std::chrono::milliseconds timeout) {
  if (peerSignalled_) return Woke::PeerSignalled;
  pollfd fds[2];
  nfds_t count = 0;
  if (inotify_) fds[count++] = {inotify_.get(), POLLIN, 0};
  const nfds_t peer = count;
  if (peerFd_ >= 0) fds[count++] = {peerFd_, POLLIN, 0};
  int n = ::poll(fds, count, static_cast<int>(timeout.count()));
  if (n <= 0) return Woke::Timeout;  // EINTR counts as a pass with nothing seen
  if (peerFd_ >= 0 && (fds[peer].revents & (POLLIN | POLLHUP | POLLERR))) {
    peerSignalled_ = true;
    return Woke::PeerSignalled;
  }
  // Drain the events: what changed is tested by the caller.
  char buffer[4096];
  while (::read(inotify_.get(), buffer, sizeof buffer) > 0) {
  }
  return Woke::FolderChanged;
}

}  // namespace platform
