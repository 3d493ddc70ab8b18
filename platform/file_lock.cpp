#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/internal/fileio.h"

namespace platform {
UniqueFd TryLockFile(const std::string& path) {
  for (;;) {
    // Reading is all a lock needs: a lock file another user planted is never
    // opened for writing, and is refused before it is locked (taking it would
    // let that user hold the exchange, or learn when it runs).
    fileio::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) RaiseErrno(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno);
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
      Raise(err::kPermissionDenied, {}, ForeignOwnerText(path, st.st_uid));
    if (!S_ISREG(st.st_mode)) Raise(err::kPermissionDenied, {}, path + " no es un archivo normal");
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
  // The descriptor is one TryLockFile gave, so the file is this user's (or root's).
  if (fd >= 0 && fileio::StillNames(path, fd)) ::unlink(path.c_str());
}

}  // namespace platform
