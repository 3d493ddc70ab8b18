#include "platform/change_wait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

ChangeWait::ChangeWait(const std::string& folder) : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (inotify_ >= 0 && ::inotify_add_watch(inotify_, folder.c_str(),
                                           IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                               IN_ONLYDIR) < 0) {
    ::close(inotify_);
    inotify_ = -1;
  }
}

ChangeWait::~ChangeWait() {
  if (inotify_ >= 0) ::close(inotify_);
}

ChangeWait::Woke ChangeWait::Wait(std::chrono::milliseconds timeout) {
  pollfd watch{inotify_, POLLIN, 0};
  // Without a watch, poll() on no descriptor is a plain sleep.
  const int n = ::poll(&watch, inotify_ >= 0 ? 1 : 0, static_cast<int>(timeout.count()));
  if (n <= 0) return Woke::Timeout;  // EINTR counts as a pass with nothing seen
  // Drain the events: what changed is tested by the caller.
  char buffer[4096];
  while (::read(inotify_, buffer, sizeof buffer) > 0) {
  }
  return Woke::FolderChanged;
}

}  // namespace platform
