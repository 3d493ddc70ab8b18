#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform::fileio {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

UniqueFd::~UniqueFd() { reset(); }

int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int ReadAll(int fd, std::string& out) {
  out.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int Lock(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  auto slash = path.rfind('/', end);
  if (slash == std::string::npos) return ".";
  auto folderEnd = path.find_last_not_of('/', slash);
  return folderEnd == std::string::npos ? "/" : path.substr(0, folderEnd + 1);
}

bool FolderMissing(const std::string& path) {
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

int CreateTemporary(const std::string& path, mode_t mode, UniqueFd& fd, std::string& tempPath,
                    uid_t owner, gid_t group) {
  std::string folder = FolderOf(path);
  auto end = path.find_last_not_of('/');
  auto slash = end == std::string::npos ? std::string::npos : path.rfind('/', end);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  tempPath = (folder == "/" ? std::string("/") : folder + "/") + "." + name + ".XXXXXX";
  fd.reset(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (!fd) return errno;
  // Keeping another user's ownership needs privilege; without it the file
  // simply becomes ours, as any rewrite by this user would.
  if (owner != static_cast<uid_t>(-1) && (owner != ::geteuid() || group != ::getegid()))
    (void)::fchown(fd.get(), owner, group);
  // mkostemp makes 0600; the caller's mode is applied as given, umask aside.
  if (::fchmod(fd.get(), mode & 07777) != 0) {
    int e = errno;
    ::unlink(tempPath.c_str());
    fd.reset();
    return e;
  }
  return 0;
}

int ReplaceFile(const std::string& path, std::string_view content, mode_t mode, uid_t owner,
                gid_t group) {
  UniqueFd fd;
  std::string tempPath;
  if (int e = CreateTemporary(path, mode, fd, tempPath, owner, group)) return e;
  int e = WriteAll(fd.get(), content);
  if (e == 0 && ::close(fd.release()) != 0) e = errno;
  if (e == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0) ::unlink(tempPath.c_str());
  return e;
}

}  // namespace platform::fileio
