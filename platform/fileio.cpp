/*
 * Wraps POSIX descriptors in an owning handle and builds on it reading, writing, locking and
 * whole-file replacement. Most functions report failure as an errno value, 0 meaning success;
 * OpenLocked returns an empty handle instead. A replacement runs from BeginReplacement through
 * WriteAll to FinishReplacement, or to AbandonReplacement after a failed write, with the
 * descriptor and `tempPath` carrying its state between the calls. An empty `tempPath` means that
 * the new file has no name yet. The first replacement in a folder also sweeps old temporary files
 * there, once per process.
 */
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>

namespace platform::fileio {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The other handle is emptied before the old descriptor here is closed, so two handles do not
  // own the same number.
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
  // The result of close is dropped here; FinishReplacement closes by hand because it needs that
  // error.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int ReadAll(int fd, std::string& out, std::size_t limit) {
  out.clear();
  struct stat st {};
  // The size is only a hint for reserving memory: the loop below still reads to the end, so a file
  // that grows or a pipe without a size works too.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= limit)
    out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  // Passing the limit ends the loop with 0, not an error, so the caller must compare the size
  // itself. With a limit of 100000 and full reads, a longer file stops at 131072 bytes.
  while (out.size() <= limit) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes, so the rest is tried again. After an error, what
    // was already written stays in the file.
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

// A lock belongs to the opened file, not to its name, which may have been removed or given to
// another file during the wait. Device and inode together identify a file, and the open descriptor
// keeps its inode from being reused. lstat makes a link put at `path` count as a different file.
bool StillNames(const std::string& path, int fd) {
  struct stat held {}, current {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &current) == 0 && held.st_ino == current.st_ino &&
         held.st_dev == current.st_dev;
}

UniqueFd OpenLocked(const std::string& path, int access, int lock, std::optional<mode_t> modeIfNew, bool* created) {
  for (;;) {
    bool made = false;
    UniqueFd fd(::open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW));
    if (!fd && errno == ENOENT && modeIfNew) {
      // O_EXCL lets one of several racing creators succeed, which makes `made` exact. The losers
      // get EEXIST and go round again to open the winner's file.
      fd.reset(::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, *modeIfNew & 07777));
      if (!fd && errno == EEXIST) continue;
      made = static_cast<bool>(fd);
      if (made) (void)::fchmod(fd.get(), *modeIfNew & 07777);  // the umask aside
    }
    if (!fd || Lock(fd.get(), lock) != 0) return UniqueFd();
    // When the name has moved on, the loop drops this descriptor, and its lock with it, and opens
    // whatever is there now.
    if (StillNames(path, fd.get())) {
      if (created) *created = made;
      return fd;
    }
  }
}

RemoveUnlessKept::~RemoveUnlessKept() {
  if (active_) ::unlink(path_.c_str());
}

std::string FolderOf(const std::string& path) {
  // Trailing and doubled slashes are skipped: for "/a/b//" the last name ends at "b", the slash
  // before it is at 2, and the folder is "/a". "/a" gives "/", and "a" gives ".".
  auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  auto slash = path.rfind('/', end);
  if (slash == std::string::npos) return ".";
  auto folderEnd = path.find_last_not_of('/', slash);
  return folderEnd == std::string::npos ? "/" : path.substr(0, folderEnd + 1);
}

bool FolderMissing(const std::string& path) {
  struct stat st {};
  // Something that exists but is no folder counts as missing too, as does a folder that stat
  // cannot reach.
  return ::stat(FolderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

namespace {

// A temporary file lives for one write; one older than this was left by a
// process that was stopped in the middle of its write.
constexpr auto kStaleTemporary = std::chrono::minutes(10);

std::string NameOf(const std::string& path) {
  auto end = path.find_last_not_of('/');
  auto slash = end == std::string::npos ? std::string::npos : path.rfind('/', end);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPrefix(const std::string& folder) { return folder == "/" ? std::string("/") : folder + "/"; }

// ".<file>.XXXXXX", the names this layer gives its temporary files.
bool IsTemporaryName(std::string_view name) {
  // Nine is the shortest match: two dots, six suffix characters and a file name of at least one,
  // as in ".a.Xy12Zq".
  if (name.size() < 9 || name.front() != '.' || name[name.size() - 7] != '.') return false;
  for (char c : name.substr(name.size() - 6))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

void SweepStaleTemporaries(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The folder is marked before it is listed, so a concurrent caller returns at once, perhaps
    // before the sweep ends. A folder that cannot be opened is not tried again.
    if (!swept.insert(folder).second) return;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const auto now = std::chrono::system_clock::now();
  while (dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    if (now - modified > kStaleTemporary) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

namespace {

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix(6, 'x');
  // The subtraction leaves out the string's closing NUL, which IsTemporaryName would not accept in
  // a suffix.
  for (char& c : suffix) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
  return suffix;
}

// Keeping another user's ownership needs privilege; without it the file
// simply becomes ours, as any rewrite by this user would.
void GiveOwner(int fd, uid_t owner, gid_t group) {
  // An owner of -1 means that none was asked for. Nothing is changed either when owner and group
  // are already those of this process.
  if (owner != static_cast<uid_t>(-1) && (owner != ::geteuid() || group != ::getegid()))
    (void)::fchown(fd, owner, group);
}

// Gives the unnamed file `fd` (made with O_TMPFILE) a temporary name beside
// `path`; 0 or an errno value.
int NameUnnamed(int fd, const std::string& path, std::string& tempPath) {
  const std::string source = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = FolderPrefix(FolderOf(path)) + "." + NameOf(path) + "." + RandomSuffix();
    // AT_SYMLINK_FOLLOW is needed because the /proc entry is a link; without it the link itself
    // would be the source. linkat does not replace an existing name, so a collision gives EEXIST
    // and a new suffix is tried.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

int CreateTemporary(const std::string& path, mode_t mode, UniqueFd& fd, std::string& tempPath,
                    uid_t owner, gid_t group) {
  std::string folder = FolderOf(path);
  SweepStaleTemporaries(folder);
  tempPath = FolderPrefix(folder) + "." + NameOf(path) + ".XXXXXX";
  fd.reset(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (!fd) return errno;
  // Ownership comes before the mode, since changing the owner can clear the set-user-ID and
  // set-group-ID bits.
  GiveOwner(fd.get(), owner, group);
  // mkostemp makes 0600; the caller's mode is applied as given, umask aside.
  if (::fchmod(fd.get(), mode & 07777) != 0) {
    // Saved first, because the clean-up calls may overwrite errno.
    int e = errno;
    ::unlink(tempPath.c_str());
    fd.reset();
    return e;
  }
  return 0;
}

int BeginReplacement(const std::string& path, mode_t mode, UniqueFd& fd, std::string& tempPath, uid_t owner,
                     gid_t group) {
  // The new content goes into a file without a name, which a process stopped
  // half-way cannot leave behind; it gets a temporary name only for the
  // moment before the rename, and that needs /proc.
  const std::string folder = FolderOf(path);
  SweepStaleTemporaries(folder);
  tempPath.clear();
  struct stat proc {};
  if (::stat("/proc/self/fd", &proc) == 0) {
    fd.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777));
    if (fd) {
      GiveOwner(fd.get(), owner, group);
      if (::fchmod(fd.get(), mode & 07777) == 0) return 0;
      const int e = errno;
      fd.reset();
      return e;
    }
    // These errors concern the folder or the disk, so they are returned as they are; other errors
    // lead to the named temporary file.
    if (errno == ENOENT || errno == EACCES || errno == EROFS || errno == ENOSPC) return errno;
  }
  return CreateTemporary(path, mode, fd, tempPath, owner, group);  // a file system without O_TMPFILE
}

int FinishReplacement(const std::string& path, UniqueFd& fd, std::string& tempPath) {
  // Naming must come before the close: the unnamed file is reached through its open descriptor and
  // vanishes when that closes.
  int e = tempPath.empty() ? NameUnnamed(fd.get(), path, tempPath) : 0;
  // The last name tried was not made by us and may be another writer's file, so it must not reach
  // the unlink below.
  if (e != 0) tempPath.clear();
  // Closed before the rename, so that a write error reported only at close leaves the old file in
  // place. release() keeps the handle from closing the number twice.
  if (::close(fd.release()) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0 && !tempPath.empty()) ::unlink(tempPath.c_str());
  tempPath.clear();
  return e;
}

void AbandonReplacement(UniqueFd& fd, std::string& tempPath) {
  // Closing is enough to discard an unnamed file; only one from CreateTemporary has a name to
  // unlink.
  fd.reset();
  if (!tempPath.empty()) ::unlink(tempPath.c_str());
  tempPath.clear();
}

// Until the final rename `path` keeps its old content, so a failure at an earlier step leaves it
// as it was.
int ReplaceFile(const std::string& path, std::string_view content, mode_t mode, uid_t owner, gid_t group) {
  UniqueFd fd;
  std::string tempPath;
  if (int e = BeginReplacement(path, mode, fd, tempPath, owner, group)) return e;
  if (int e = WriteAll(fd.get(), content)) {
    AbandonReplacement(fd, tempPath);
    return e;
  }
  return FinishReplacement(path, fd, tempPath);
}

}  // namespace platform::fileio
