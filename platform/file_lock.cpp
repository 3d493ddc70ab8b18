#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/internal/fileio.h"

namespace platform {
UniqueFd TryLockFile(const std::string& path) {
  for (;;) {
    fileio::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) RaiseErrno(errno);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return {};
      if (errno == EINTR) continue;
      RaiseErrno(errno);
    }
    if (fileio::StillNames(path, fd.get())) return fd;
    // Removed by its last holder between our open and our lock: take the new file.
  }
}

void RemoveLockFile(const std::string& path, int fd) {
  if (fd >= 0 && fileio::StillNames(path, fd)) ::unlink(path.c_str());
}

}  // namespace platform
