#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/internal/fileio.h"

namespace platform {
namespace {

using fileio::UniqueFd;

constexpr mode_t kAttributeBits = S_IWUSR | S_IXUSR | S_IXGRP | S_IXOTH;
constexpr std::uint32_t kSettable = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;

// A missing file is 53; when its folder is missing too, 76.
[[noreturn]] void RaiseFor(int e, const std::string& path) {
  RaiseErrno(e, {}, e == ENOENT && fileio::FolderMissing(path));
}

struct stat StatOrRaise(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) RaiseFor(errno, path);
  return st;
}

// A symbolic link where the system writes is never followed.
[[noreturn]] void RaiseLink(const std::string& path) {
  Raise(err::kPermissionDenied, {}, ErrorText(err::kPermissionDenied) + ": " + path + " es un enlace simbólico");
}

// chmod on what `fd` holds, never on what a name points at now. O_PATH
// descriptors take no fchmod, so the change goes through /proc's view of it.
int ChmodHeld(int fd, mode_t mode) {
  if (::fchmod(fd, mode) == 0) return 0;
  if (errno != EBADF) return errno;
  return ::chmod(fileio::ProcFdPath(fd).c_str(), mode) == 0 ? 0 : errno;
}

// Puts the complete file `temp` at `path` unless something is already there.
// Returns 0 (temp is gone), EEXIST (temp is kept) or another errno value.
int PlaceWithoutReplacing(const std::string& temp, const std::string& path) {
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  int e = errno;
  if (e != EPERM && e != EOPNOTSUPP && e != ENOSYS) return e;
  // A file system without hard links.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

}  // namespace

std::uint32_t GetAttr(const std::string& path) {
  struct stat st = StatOrRaise(path);
  if (S_ISDIR(st.st_mode)) return attr::kDirectory;
  std::uint32_t attributes = attr::kNormal;
  if (!(st.st_mode & S_IWUSR)) attributes |= attr::kReadOnly;
  if (st.st_mode & S_IXOTH) attributes |= attr::kHidden;
  if (st.st_mode & S_IXGRP) attributes |= attr::kSystem;
  if (st.st_mode & S_IXUSR) attributes |= attr::kArchive;
  return attributes;
}

void SetAttr(const std::string& path, std::uint32_t attributes) {
  if (attributes & ~kSettable) Raise(err::kInvalidProcedureCall);
  UniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) RaiseFor(errno, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno);
  if (S_ISLNK(st.st_mode)) RaiseLink(path);
  if (S_ISDIR(st.st_mode)) return;  // a folder needs its execute bits to be entered
  mode_t mode = st.st_mode & 07777 & ~kAttributeBits;
  if (!(attributes & attr::kReadOnly)) mode |= S_IWUSR;
  if (attributes & attr::kHidden) mode |= S_IXOTH;
  if (attributes & attr::kSystem) mode |= S_IXGRP;
  if (attributes & attr::kArchive) mode |= S_IXUSR;
  if (int e = ChmodHeld(fd.get(), mode)) RaiseFor(e, path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ListedFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & (S_IXOTH | S_IXGRP));
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Kill(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Raise(err::kFileNotFound);
  if (::unlink(path.c_str()) != 0) RaiseFor(errno, path);
}

void MkDir(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode & 07777) != 0) RaiseFor(errno, path);
  // The umask may have taken bits away (or left more than asked, for 0777).
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd) (void)::fchmod(fd.get(), mode & 07777);
}

void MkDirsOwnerOnly(const std::string& folder) {
  std::size_t at = 0;
  while (at != std::string::npos) {
    at = folder.find('/', at + 1);
    const std::string path = folder.substr(0, at);
    if (path.empty() || FolderExists(path)) continue;
    if (::mkdir(path.c_str(), 0700) != 0) {
      if (errno != EEXIST) RaiseErrno(errno, {}, true);
      continue;  // someone else's meanwhile: theirs to keep as it is
    }
    // A umask may take owner bits too (0200 leaves 0500): exactly 0700.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) (void)::fchmod(fd.get(), 0700);
  }
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Ownership OwnershipOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Ownership::Missing;
  if (S_ISREG(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0)) return Ownership::OwnFile;
  return S_ISLNK(st.st_mode) ? Ownership::SymbolicLink : Ownership::Other;
}

DescriptorKind KindOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return DescriptorKind::None;
  if (S_ISREG(st.st_mode)) return DescriptorKind::RegularFile;
  return S_ISFIFO(st.st_mode) ? DescriptorKind::Pipe : DescriptorKind::Other;
}

namespace {

constexpr mode_t kOthersReadWrite = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

bool TrustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The regular file at `path` opened without following a link and locked
// exclusively, as its writers lock it; one replaced while we waited is let
// go and the new one taken. Never waits on a pipe.
UniqueFd OpenRegularLocked(const std::string& path) {
  for (;;) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
    if (fileio::Lock(fd.get(), LOCK_EX) != 0) return UniqueFd();
    if (fileio::StillNames(path, fd.get())) return fd;
  }
}

// Puts a new file nobody else can read or write in place of the file of this
// user at `path`, while holding the old one's lock.
OwnerOnly ReplaceOwnerOnly(const std::string& path, Content content) {
  UniqueFd held = OpenRegularLocked(path);
  struct stat st {};
  if (!held || ::fstat(held.get(), &st) != 0 || st.st_uid != ::geteuid()) return OwnerOnly::Refused;
  if ((st.st_mode & kOthersReadWrite) == 0) return OwnerOnly::Already;  // replaced meanwhile
  const mode_t mode = st.st_mode & 07777 & ~kOthersReadWrite;
  UniqueFd fresh;
  std::string tempPath;
  int e = fileio::BeginReplacement(path, mode, fresh, tempPath);
  if (e == 0 && content == Content::Kept && (e = fileio::CopyAll(held.get(), fresh.get())) != 0)
    fileio::AbandonReplacement(fresh, tempPath);
  if (e == 0 && fileio::FinishReplacement(path, fresh, tempPath) == 0) {
    // Out of reading now, but a hard link made while it was open would still
    // reach it: whoever opens it anew through one must be its owner.
    (void)::fchmod(held.get(), mode);
    return OwnerOnly::Tightened;
  }
  // No new file here: nobody opens this one anew, at least.
  return ::fchmod(held.get(), mode) == 0 ? OwnerOnly::TightenedInPlace : OwnerOnly::Refused;
}

}  // namespace

OwnerOnly MakeOwnerOnly(const std::string& path, Content content) {
  UniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || S_ISLNK(st.st_mode)) return OwnerOnly::Refused;
  if (st.st_uid != ::geteuid()) return OwnerOnly::Refused;
  if (S_ISDIR(st.st_mode)) {
    if ((st.st_mode & 0077) == 0) return OwnerOnly::Already;
    return ChmodHeld(fd.get(), st.st_mode & 07700) == 0 ? OwnerOnly::Tightened : OwnerOnly::Refused;
  }
  if (!S_ISREG(st.st_mode)) return OwnerOnly::Refused;
  if ((st.st_mode & kOthersReadWrite) == 0) return OwnerOnly::Already;
  return ReplaceOwnerOnly(path, content);
}

std::string ForeignOwnerText(const std::string& path, uid_t owner) {
  return ErrorText(err::kPermissionDenied) + ": " + path + " pertenece al usuario " + std::to_string(owner);
}

std::optional<uid_t> ForeignOwner(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || TrustedOwner(st.st_uid)) return std::nullopt;
  return st.st_uid;
}

void RefuseForeign(const std::string& path, const std::string& source) {
  if (const std::optional<uid_t> owner = ForeignOwner(path))
    Raise(err::kPermissionDenied, source, ForeignOwnerText(path, *owner));
}

std::vector<std::string> RemoveAbandonedTemporaries(const std::string& folder, Sweep when) {
  return when == Sweep::Always ? fileio::RemoveStaleTemporaries(folder) : fileio::SweepStaleTemporaries(folder);
}

bool RemoveAbandonedLockFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !TrustedOwner(st.st_uid)) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;  // a live holder
  return fileio::StillNames(path, fd.get()) && ::unlink(path.c_str()) == 0;
}

bool RemoveUnderFreeLock(const std::string& lockFile, const std::string& file) {
  try {
    UniqueFd lock = TryLockFile(lockFile);
    if (!lock) return false;  // a live holder
    struct stat st {};
    const bool removable = ::lstat(file.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
                           TrustedOwner(st.st_uid);
    const bool removed = removable && ::unlink(file.c_str()) == 0;
    RemoveLockFile(lockFile, lock.get());
    return removed;
  } catch (const Error&) {
    return false;
  }
}

namespace {

enum class Owner { Own, Anyone };

std::string ReadBounded(const std::string& path, std::size_t maxBytes, Owner owner) {
  const int followLinks = owner == Owner::Own ? O_NOFOLLOW : 0;
  // Opening a pipe without O_NONBLOCK would wait for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | followLinks | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (errno == ELOOP && owner == Owner::Own) RaiseLink(path);
    RaiseFor(errno, path);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno);
  if (!S_ISREG(st.st_mode)) Raise(err::kPermissionDenied, {}, path + " no es un archivo normal");
  if (owner == Owner::Own && st.st_uid != ::geteuid() && st.st_uid != 0)
    Raise(err::kPermissionDenied, {}, ForeignOwnerText(path, st.st_uid));
  auto tooLarge = [&] {
    Raise(err::kOutOfMemory, {}, path + " supera el tamaño máximo de " + std::to_string(maxBytes) + " bytes");
  };
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) tooLarge();
  std::string content;
  if (int e = fileio::ReadAll(fd.get(), content, maxBytes)) RaiseErrno(e);
  if (content.size() > maxBytes) tooLarge();  // grew while we read
  return content;
}

}  // namespace

std::string ReadOwnFile(const std::string& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, Owner::Own);
}

std::string ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  return ReadBounded(path, maxBytes, Owner::Anyone);
}

namespace {

std::string OthersCanWriteText(const std::string& what, unsigned mode) {
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode & 07777);
  return what + " la pueden modificar otros usuarios (permisos " + octal + ")";
}

// Why a file or folder held by `fd` is no one's but this user's (or root's)
// to change; empty when it is.
std::string OpenToOthers(const struct stat& st, const std::string& what) {
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return what + " pertenece al usuario " + std::to_string(st.st_uid);
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return OthersCanWriteText(what, static_cast<unsigned>(st.st_mode));
  return {};
}

[[noreturn]] void RaiseUntrusted(const std::string& why) {
  Raise(err::kPermissionDenied, {}, ErrorText(err::kPermissionDenied) + ": " + why);
}

}  // namespace

std::optional<std::string> ReadTrustedFile(const std::string& path, std::size_t maxBytes) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The folder as it is reached (a linked folder is its target); the file is
  // then opened inside what was checked, so neither can change in between.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    if (errno == ENOENT) return std::nullopt;
    RaiseFor(errno, path);
  }
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0) RaiseErrno(errno);
  if (std::string why = OpenToOthers(st, "la carpeta " + folder); !why.empty()) RaiseUntrusted(why);
  UniqueFd fd(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) RaiseLink(path);
    RaiseFor(errno, path);
  }
  if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno);
  if (!S_ISREG(st.st_mode)) RaiseUntrusted(path + " no es un archivo normal");
  if (std::string why = OpenToOthers(st, path); !why.empty()) RaiseUntrusted(why);
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    Raise(err::kOutOfMemory, {}, path + " supera el tamaño máximo de " + std::to_string(maxBytes) + " bytes");
  std::string content;
  if (int e = fileio::ReadAll(fd.get(), content)) RaiseErrno(e);
  return content;
}

std::optional<unsigned> RequireFolderClosedToOthers(const std::string& folder, const std::string& source) {
  // What is checked and closed is the folder reached, whatever a name in its
  // path is changed to meanwhile.
  UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd) RaiseErrno(errno, source, true);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno, source);
  const std::string what = "la carpeta " + folder;
  std::optional<unsigned> closed;
  constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
  if (st.st_uid == ::geteuid() && (st.st_mode & kOthersWrite) != 0 &&
      ChmodHeld(fd.get(), st.st_mode & 07777 & ~kOthersWrite) == 0) {
    closed = static_cast<unsigned>(st.st_mode & 07777);
    if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno, source);
  }
  if (std::string why = OpenToOthers(st, what); !why.empty())
    Raise(err::kPermissionDenied, source, ErrorText(err::kPermissionDenied) + ": " + why);
  return closed;
}

std::string FolderClosedText(const std::string& folder, unsigned modeFound) {
  return OthersCanWriteText("la carpeta " + folder, modeFound) + ": se cierra a los demás usuarios";
}

void RmDir(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) RaiseErrno(errno, {}, true);
}

void Rename(const std::string& from, const std::string& to) {
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
    // A file system that cannot refuse to replace: test first.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) Raise(err::kFileAlreadyExists);
    rc = ::rename(from.c_str(), to.c_str());
  }
  if (rc == 0) return;
  int e = errno;
  if (e == EXDEV) Raise(err::kCantRenameWithDifferentDrive);
  if (e == ENOENT) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) RaiseFor(e, from);
    Raise(err::kPathNotFound);  // the source is there: the target's folder is not
  }
  RaiseErrno(e);
}

void FileCopy(const std::string& from, const std::string& to, std::optional<mode_t> mode) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in && errno == ELOOP) RaiseLink(from);
  if (!in) RaiseFor(errno, from);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) RaiseErrno(errno);
  std::string content;
  if (int e = fileio::ReadAll(in.get(), content)) RaiseErrno(e);
  // The copy carries the source's permission bits, hence its attributes.
  if (int e = fileio::ReplaceFile(to, content, mode.value_or(st.st_mode & 07777))) RaiseErrno(e, {}, e == ENOENT);
}

int OpenForWriting(const std::string& path, mode_t modeIfNew) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, modeIfNew);
  if (fd < 0 && errno == ELOOP) RaiseLink(path);
  if (fd < 0) RaiseFor(errno, path);
  return fd;
}

std::FILE* OpenStreamForWriting(const std::string& path, mode_t modeIfNew) {
  UniqueFd fd(OpenForWriting(path, modeIfNew));
  std::FILE* stream = ::fdopen(fd.get(), "wb");
  if (!stream) RaiseErrno(errno);
  fd.release();
  return stream;
}

void RemoveQuietly(const std::string& path) { ::unlink(path.c_str()); }

std::vector<std::string> FolderEntries(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) RaiseErrno(errno, {}, true);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::int64_t FileLen(const std::string& path) {
  struct stat st = StatOrRaise(path);
  return S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
}

std::optional<std::int64_t> RegularFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::string ReadAllText(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) RaiseFor(errno, path);
  std::string content;
  if (int e = fileio::ReadAll(fd.get(), content)) RaiseErrno(e);
  return content;
}

void WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  // ENOENT here can only mean the folder is missing.
  if (int e = fileio::ReplaceFile(path, content, mode)) RaiseErrno(e, {}, e == ENOENT);
}

bool AppendToFile(const std::string& path, std::string_view bytes, mode_t modeIfNew,
                  std::string_view headerIfNew, std::optional<std::int64_t> restartAt) {
  for (;;) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == ELOOP) RaiseLink(path);
    if (fd) {
      struct stat st {};
      if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno);
      // Another user's file is never the log of this one: it would read every line.
      if (!TrustedOwner(st.st_uid)) Raise(err::kPermissionDenied, {}, ForeignOwnerText(path, st.st_uid));
      if (int e = fileio::Lock(fd.get(), LOCK_EX)) RaiseErrno(e);
      // Deleted or replaced while we waited: write where readers will look.
      if (!fileio::StillNames(path, fd.get())) continue;
      // Checked under the lock, so that of several writers one restarts the
      // file and the others append to the new one.
      if (restartAt && ::fstat(fd.get(), &st) == 0 && st.st_size >= *restartAt) {
        if (::unlink(path.c_str()) != 0) RaiseFor(errno, path);
        continue;
      }
      if (int e = fileio::WriteAll(fd.get(), bytes)) RaiseErrno(e);
      return false;
    }
    if (errno != ENOENT) RaiseFor(errno, path);
    if (IsSymbolicLink(path)) RaiseLink(path);  // a link to a file yet to be made

    // A new file appears complete, header first, or not at all.
    std::string tempPath;
    if (int e = fileio::CreateTemporary(path, modeIfNew, fd, tempPath)) RaiseErrno(e, {}, e == ENOENT);
    int e = fileio::WriteAll(fd.get(), headerIfNew);
    if (e == 0) e = fileio::WriteAll(fd.get(), bytes);
    // Still open, so still locked: a sweeper leaves it to us until it is in place.
    if (e == 0) e = PlaceWithoutReplacing(tempPath, path);
    if (e == 0) return true;
    ::unlink(tempPath.c_str());
    if (e != EEXIST) RaiseErrno(e);
  }
}

}  // namespace platform
