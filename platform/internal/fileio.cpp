#include "platform/internal/fileio.h"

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

int ReadAll(int fd, std::string& out, std::size_t limit) {
  out.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= limit)
    out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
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
      fd.reset(::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, *modeIfNew & 07777));
      if (!fd && errno == EEXIST) continue;
      made = static_cast<bool>(fd);
      if (made) (void)::fchmod(fd.get(), *modeIfNew & 07777);  // the umask aside
    }
    if (!fd || Lock(fd.get(), lock) != 0) return UniqueFd();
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

namespace {

std::string FolderPrefix(const std::string& folder) { return folder == "/" ? std::string("/") : folder + "/"; }

// The names this layer gives its temporary files: a fixed prefix and suffix
// around six random letters or digits, so that a sweep never takes a file
// that a person keeps beside ours (".Interface.ini.backup", say).
constexpr std::string_view kTemporaryPrefix = ".velmora-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomLength = 6;

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kRandomLength + kTemporarySuffix.size() ||
      !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
    return false;
  for (char c : name.substr(kTemporaryPrefix.size(), kRandomLength))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Removes the temporary file `name` of the folder open on `dir` when no
// writer holds its lock any more; true when it went. Another user's file is
// never touched.
bool RemoveIfAbandoned(int dir, const char* name) {
  UniqueFd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat held {}, named {};
  if (!fd || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return false;
  if (held.st_uid != ::geteuid() && held.st_uid != 0) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;  // its writer is at work
  // Still the file we locked: a writer that has just renamed it into place
  // took the name away with it.
  return ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
         named.st_dev == held.st_dev && ::unlinkat(dir, name, 0) == 0;
}

// The folders whose temporary files this process has already swept.
bool MarkSwept(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  std::lock_guard<std::mutex> lock(mutex);
  return swept.insert(folder).second;
}

std::string WithoutTrailingSlashes(const std::string& folder) {
  const auto end = folder.find_last_not_of('/');
  return end == std::string::npos ? folder.substr(0, 1) : folder.substr(0, end + 1);
}

}  // namespace

std::vector<std::string> SweepStaleTemporaries(const std::string& folder) {
  if (!MarkSwept(WithoutTrailingSlashes(folder))) return {};
  return RemoveStaleTemporaries(folder);
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder) {
  const std::string place = WithoutTrailingSlashes(folder);
  (void)MarkSwept(place);
  std::vector<std::string> removed;
  DIR* dir = ::opendir(place.c_str());
  if (dir == nullptr) return removed;
  while (dirent* entry = ::readdir(dir))
    if (IsTemporaryName(entry->d_name) && RemoveIfAbandoned(::dirfd(dir), entry->d_name))
      removed.push_back(FolderPrefix(place) + entry->d_name);
  ::closedir(dir);
  return removed;
}

int CopyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (int e = WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(n)))) return e;
  }
}

namespace {

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix(kRandomLength, 'x');
  for (char& c : suffix) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
  return suffix;
}

// Keeping another user's ownership needs privilege; without it the file
// simply becomes ours, as any rewrite by this user would.
void GiveOwner(int fd, uid_t owner, gid_t group) {
  if (owner != static_cast<uid_t>(-1) && (owner != ::geteuid() || group != ::getegid()))
    (void)::fchown(fd, owner, group);
}

// Gives the unnamed file `fd` (made with O_TMPFILE) a temporary name beside
// `path`; 0 or an errno value.
int NameUnnamed(int fd, const std::string& path, std::string& tempPath) {
  const std::string source = ProcFdPath(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = FolderPrefix(FolderOf(path)).append(kTemporaryPrefix) + RandomSuffix().append(kTemporarySuffix);
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// A file without a name in `folder`, locked, with exactly `mode` and the
// owner given; 0 or an errno value. The lock is taken before the file can
// have a name, so a temporary file is never seen unlocked while its writer lives.
int LockedUnnamed(const std::string& folder, mode_t mode, uid_t owner, gid_t group, UniqueFd& fd) {
  fd.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 07777));
  if (!fd) return errno;
  GiveOwner(fd.get(), owner, group);
  int e = Lock(fd.get(), LOCK_EX);
  if (e == 0 && ::fchmod(fd.get(), mode & 07777) != 0) e = errno;
  if (e != 0) fd.reset();
  return e;
}

// Whether a failure to make an unnamed file is final, rather than a file
// system or a system without O_TMPFILE or /proc, where the old way still works.
bool Final(int e, const std::string& path) {
  return e == EACCES || e == EROFS || e == ENOSPC || (e == ENOENT && FolderMissing(path));
}

}  // namespace

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int CreateTemporary(const std::string& path, mode_t mode, UniqueFd& fd, std::string& tempPath,
                    uid_t owner, gid_t group) {
  std::string folder = FolderOf(path);
  SweepStaleTemporaries(folder);
  int e = LockedUnnamed(folder, mode, owner, group, fd);
  if (e == 0) e = NameUnnamed(fd.get(), path, tempPath);
  if (e == 0) return 0;
  fd.reset();
  if (Final(e, path)) return e;
  tempPath = FolderPrefix(folder).append(kTemporaryPrefix).append(kRandomLength, 'X').append(kTemporarySuffix);
  fd.reset(::mkostemps(tempPath.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC));
  if (!fd) return errno;
  GiveOwner(fd.get(), owner, group);
  // mkostemps makes 0600; the caller's mode is applied as given, umask aside.
  e = Lock(fd.get(), LOCK_EX);
  if (e == 0 && ::fchmod(fd.get(), mode & 07777) != 0) e = errno;
  if (e != 0) {
    ::unlink(tempPath.c_str());
    fd.reset();
  }
  return e;
}

int BeginReplacement(const std::string& path, mode_t mode, UniqueFd& fd, std::string& tempPath, uid_t owner,
                     gid_t group) {
  // The new content goes into a file without a name, which a process stopped
  // half-way cannot leave behind; it gets a temporary name only for the
  // moment before the rename, and that needs /proc. The file is locked before
  // it can have a name, so a sweeper knows it for a live writer's.
  const std::string folder = FolderOf(path);
  SweepStaleTemporaries(folder);
  tempPath.clear();
  struct stat proc {};
  if (::stat("/proc/self/fd", &proc) == 0) {
    const int e = LockedUnnamed(folder, mode, owner, group, fd);
    if (e == 0 || Final(e, path)) return e;
  }
  // No O_TMPFILE or no /proc here: a named temporary file from the start.
  return CreateTemporary(path, mode, fd, tempPath, owner, group);
}

int FinishReplacement(const std::string& path, UniqueFd& fd, std::string& tempPath) {
  // A new file needs no rename: the unnamed file is linked in under its name
  // at once, whole. The link never replaces anything, so a name that exists
  // by now takes the rename below.
  if (tempPath.empty()) {
    if (::linkat(AT_FDCWD, ProcFdPath(fd.get()).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return ::close(fd.release()) == 0 ? 0 : errno;
  }
  int e = tempPath.empty() ? NameUnnamed(fd.get(), path, tempPath) : 0;
  if (e != 0) tempPath.clear();
  // The descriptor, and with it the lock, is kept until the rename is done.
  if (e == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0) e = errno;
  if (e != 0 && !tempPath.empty()) ::unlink(tempPath.c_str());
  tempPath.clear();
  if (::close(fd.release()) != 0 && e == 0) e = errno;
  return e;
}

void AbandonReplacement(UniqueFd& fd, std::string& tempPath) {
  if (!tempPath.empty()) ::unlink(tempPath.c_str());
  tempPath.clear();
  fd.reset();
}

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
