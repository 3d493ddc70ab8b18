// File and folder operations with the runtime's behaviour and error numbers
// (53 file not found, 76 path not found, 70 permission denied, 58 file already
// exists, 61 disk full; see ErrnoToNumber). Failures raise platform::Error.
//
// The attribute word lives in the permission bits, as file servers keep it:
// owner-execute = Archive, group-execute = System, other-execute = Hidden, no
// owner-write = ReadOnly. A folder always reports Directory alone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace attr {
inline constexpr std::uint32_t kNormal = 0;
inline constexpr std::uint32_t kReadOnly = 1;
inline constexpr std::uint32_t kHidden = 2;
inline constexpr std::uint32_t kSystem = 4;
inline constexpr std::uint32_t kDirectory = 16;
inline constexpr std::uint32_t kArchive = 32;
}  // namespace attr

std::uint32_t GetAttr(const std::string& path);
// Sets exactly the given ReadOnly/Hidden/System/Archive bits of a file; any
// other bit raises 5. A folder keeps its permissions.
void SetAttr(const std::string& path, std::uint32_t attributes);

// A regular file, whatever its attributes. Never raises.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// A regular file that a folder listing with the default attributes shows:
// neither Hidden nor System. Never raises.
bool ListedFile(const std::string& path);

void Kill(const std::string& path);  // a file only; a folder raises 53; a link itself goes
// Makes the folder with exactly `mode`, whatever the umask.
void MkDir(const std::string& path, mode_t mode = 0777);
// Makes `folder` and every missing folder above it, each new one exactly 0700
// (its owner only) whatever the umask. The routine for every folder the system
// makes outside the app folder. A folder that appears meanwhile is no failure
// and is left as it is; a place that cannot hold one (a file above it) raises 76.
void MkDirsOwnerOnly(const std::string& folder);
void RmDir(const std::string& path);
// The names in a folder, "." and ".." left out, in byte order. A missing
// folder raises 76.
std::vector<std::string> FolderEntries(const std::string& path);
// The runtime's Name: moves or renames, raising 58 when `to` exists.
void Rename(const std::string& from, const std::string& to);
// Copies contents and attributes, replacing `to` atomically. A source that is
// a symbolic link raises 70. With `mode`, the copy has exactly that mode
// instead of the source's.
void FileCopy(const std::string& from, const std::string& to, std::optional<mode_t> mode = std::nullopt);
std::int64_t FileLen(const std::string& path);
// The size of the regular file at `path` (a link followed); nullopt when there
// is none. Never raises.
std::optional<std::int64_t> RegularFileSize(const std::string& path);
std::string ReadAllText(const std::string& path);

// Writes the whole file under a temporary name beside it and renames it into
// place; the new file has exactly `mode`.
void WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode = 0644);

// Opens `path` for writing from its start, creating it with exactly
// `modeIfNew`; never through a symbolic link (70). The caller owns the
// descriptor.
int OpenForWriting(const std::string& path, mode_t modeIfNew);
// The same as a buffered stream; the caller closes it with fclose.
std::FILE* OpenStreamForWriting(const std::string& path, mode_t modeIfNew);

// Removes a file, or a link itself, when there is one; never raises. For
// clean-up after a failure.
void RemoveQuietly(const std::string& path);

// True when `path` itself is a symbolic link (dangling or not).
bool IsSymbolicLink(const std::string& path);

// What lies at `path` itself (a symbolic link is not followed), for files
// found in a folder others may write: nothing, a regular file of this user
// (or of root), a symbolic link, or anything else.
enum class Ownership { Missing, OwnFile, SymbolicLink, Other };
Ownership OwnershipOf(const std::string& path);

// What an open descriptor holds; None when it is not open.
enum class DescriptorKind { None, RegularFile, Pipe, Other };
DescriptorKind KindOfDescriptor(int fd);

// Leaves a file or folder of this user to this user alone. A folder loses
// every group and other bit in place: its permissions are checked at every
// lookup, so nobody reaches anything through it from then on. A file found
// open to group or others is never changed in place, since a handle opened
// while it was open would keep its access: it is replaced, under its own
// lock (the one its writers take, so no update is lost), by a new file that
// nobody else can read or write, keeping its execute bits (they hold its
// attributes) and its content, or nothing for a file whose readers rebuild
// it from another when they find it empty (Content::Dropped). What wrote
// through an old handle then reaches only the file that was replaced, which
// is left owner-only too, so that a link someone made to it while it was
// open opens nothing anew. Where
// no new file can be made (a folder the user may not write, a full disk),
// the file's own permissions are tightened instead, as the lesser remedy,
// and the caller is told so (TightenedInPlace): nobody opens it anew, but a
// handle opened before keeps its access. A symbolic link or something
// another user owns is left as it is and reported as Refused.
enum class OwnerOnly { Already, Tightened, TightenedInPlace, Refused };
// How the log lines of the callers say TightenedInPlace, the path following.
inline constexpr const char* kTightenedInPlaceText =
    "permisos abiertos a otros usuarios, restringidos en el mismo archivo, que no se pudo sustituir "
    "(quien ya lo tenía abierto conserva el acceso): ";
enum class Content { Kept, Dropped };
OwnerOnly MakeOwnerOnly(const std::string& path, Content content = Content::Kept);

// A folder the system writes into, such as the app folder, lets whoever else
// can write it plant entries there or swap the settings for their own: it is
// used only when no one but this user (or root) can. One of this user's that
// others can write is first closed to their writes (reading and searching
// stay); one that stays open (a shared folder, sticky or not, or another
// user's) or that another user owns raises 70 with `source`, naming the
// folder and why ("Permiso denegado: la carpeta <folder> la pueden modificar
// otros usuarios (permisos 0777)"). A link to a folder counts as its target.
// The folder's mode as found when it was closed now, else nullopt.
std::optional<unsigned> RequireFolderClosedToOthers(const std::string& folder, const std::string& source = {});
// How the callers' logs say that it was closed: "la carpeta <folder> la
// pueden modificar otros usuarios (permisos 0777): se cierra a los demás
// usuarios".
std::string FolderClosedText(const std::string& folder, unsigned modeFound);

// "<text of 70>: <path> pertenece al usuario N".
std::string ForeignOwnerText(const std::string& path, uid_t owner);

// The owner of what lies at `path` itself (a link is not followed) when it is
// neither this user nor root: what the system never uses in its own folders.
// nullopt when nothing is there or it is this user's or root's.
std::optional<uid_t> ForeignOwner(const std::string& path);
// Raises 70 with `source`, naming `path` and its owner ("<text of 70>: <path>
// pertenece al usuario N"), when ForeignOwner finds one.
void RefuseForeign(const std::string& path, const std::string& source = {});

// Removes the lock file `path` (see file_lock.h) of this user or root when
// nobody holds its lock: its last holder was killed before it could remove
// it. A taker that opened it meanwhile finds it removed and takes a new one.
// True when it went. Never raises.
bool RemoveAbandonedLockFile(const std::string& path);

// Takes the lock of `lockFile` without waiting, as a taker of it does, and,
// holding it, removes `file` (a regular file of this user or root; a link
// itself), then lets the lock go and removes the lock file. Nothing is
// touched while another holder has the lock. True when `file` went. Never
// raises.
bool RemoveUnderFreeLock(const std::string& lockFile, const std::string& file);

// Removes the temporary files (".velmora-XXXXXX.tmp") of this user that writers
// stopped half-way (killed) left in `folder`: never one whose writer still
// holds its lock. The paths removed. A folder is swept by the first write
// into it of each process anyway; FirstInProcess sweeps only one that no
// write (nor an earlier call) of this process has swept yet, so that a large
// folder costs one listing per process.
enum class Sweep { Always, FirstInProcess };
std::vector<std::string> RemoveAbandonedTemporaries(const std::string& folder, Sweep when = Sweep::Always);

// The whole content of a regular file that is no symbolic link, is owned by
// this user (or by root) and holds at most `maxBytes`. Otherwise raises 70
// (link, other owner) or 7 (too large), with a description naming the cause.
std::string ReadOwnFile(const std::string& path, std::size_t maxBytes);
// The whole content of a regular file (whoever owns it; a link is followed)
// of at most `maxBytes`, read without waiting on anything: a pipe or a device
// raises 70, a larger file 7, both before anything is read. A missing file 53.
std::string ReadRegularFile(const std::string& path, std::size_t maxBytes);

// The content of a file that decides what this process runs (which library
// it loads, say): a regular file, no symbolic link, owned by this user or by
// root and writable by no one else, in a folder (reached through links) of
// this user or root that no one else can write. nullopt when the folder or
// the file does not exist. Otherwise raises 70 naming the cause, or 7 when
// it holds more than `maxBytes`. What is checked is what is read.
std::optional<std::string> ReadTrustedFile(const std::string& path, std::size_t maxBytes);

// Appends `bytes` in one locked write, so lines of several processes never
// interleave. A file that neither this user nor root owns is never written:
// it raises 70. When the file does not exist it is created with exactly
// `modeIfNew` holding `headerIfNew` followed by `bytes`, made complete before
// it appears: of several racing writers exactly one creates it, and every
// other line lands after the header. Returns whether this call created it.
// With `restartAt`, a file found that long or longer is deleted under the
// lock and `bytes` start a new one, header first (a log's size rule).
// A symbolic link at `path` is never written through: it raises 70.
bool AppendToFile(const std::string& path, std::string_view bytes, mode_t modeIfNew = 0644,
                  std::string_view headerIfNew = {}, std::optional<std::int64_t> restartAt = std::nullopt);

}  // namespace platform
