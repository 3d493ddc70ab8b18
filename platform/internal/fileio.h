// Low-level file helpers shared by the platform layer's file, profile and
// process routines: whole reads and writes, locks, temporary files and the
// replacement that keeps readers from ever seeing a half-written file.
// Routines that can fail return 0 or an errno value; the others say what they
// return. Only the platform layer builds with this header: everything else
// reaches files through the layer's public calls, which raise the runtime's
// errors.
#pragma once

#ifndef VELMORA_PLATFORM_INTERNAL
#error "platform/internal/fileio.h belongs to the platform layer; use its public headers"
#endif

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace platform::fileio {

using ::platform::UniqueFd;

// Whole-content I/O on an open descriptor; retried on EINTR and short counts.
// ReadAll stops once it holds more than `limit` bytes.
int ReadAll(int fd, std::string& out, std::size_t limit = static_cast<std::size_t>(-1));
int WriteAll(int fd, std::string_view bytes);

// flock() retried on EINTR.
int Lock(int fd, int operation);

// True when `path` itself (a link is not followed) still names the file open
// on `fd`: nobody removed or replaced it since it was opened.
bool StillNames(const std::string& path, int fd);

// Opens the file that lies at `path` now, never through a symbolic link, and
// takes the flock `lock` on it; a file removed or replaced while we waited
// for it is let go and the new one taken. `access` is O_RDONLY or O_RDWR.
// With `modeIfNew`, a missing file is created with exactly that mode and
// `created` (when given) says so. An empty descriptor when the file cannot
// be opened or locked.
UniqueFd OpenLocked(const std::string& path, int access, int lock, std::optional<mode_t> modeIfNew = std::nullopt,
                    bool* created = nullptr);

// Removes `path` when it goes out of scope, unless kept: a file a writer
// created and then abandoned goes again. Declared after the descriptor that
// locks the file, it goes while the lock is still held.
class RemoveUnlessKept {
 public:
  RemoveUnlessKept(const std::string& path, bool active) : path_(path), active_(active) {}
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  ~RemoveUnlessKept();
  void Keep() { active_ = false; }

 private:
  const std::string& path_;
  bool active_;
};

// The folder part of `path` ("." when it has none, "/" for a file at the root).
std::string FolderOf(const std::string& path);

// True when the folder that would hold `path` does not exist.
bool FolderMissing(const std::string& path);

// Creates a temporary file in the folder of `path` (named ".velmora-XXXXXX.tmp",
// X a random letter or digit), with exactly `mode` and, when `owner` is not
// -1, that owner and group. The file holds an exclusive flock on `fd` from
// before it has its name: keep `fd` open until the file is renamed or linked
// into place.
int CreateTemporary(const std::string& path, mode_t mode, UniqueFd& fd, std::string& tempPath,
                    uid_t owner = static_cast<uid_t>(-1), gid_t group = static_cast<gid_t>(-1));

// The path under /proc that names the open file `fd`: how linkat names a
// file opened with O_TMPFILE, and how a file is reopened for another access
// while it is certain to be the same file.
std::string ProcFdPath(int fd);

// Removes the temporary files (".velmora-XXXXXX.tmp") that writers stopped
// half-way left in `folder`: those of this user (or root) whose lock no live
// writer holds. The first call per folder and process only, so it costs one
// listing. The paths of the files removed.
std::vector<std::string> SweepStaleTemporaries(const std::string& folder);
// The same at every call (a later SweepStaleTemporaries of the folder in
// this process does nothing).
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

// Copies what is left to read of `from` to the end of `to`.
int CopyAll(int from, int to);

// The two halves of a replacement, for writers that stream. BeginReplacement
// opens a file without a name in the folder of `path` (where /proc cannot
// name it later, a temporary ".velmora-XXXXXX.tmp": `tempPath`), with exactly
// `mode`; a process stopped before FinishReplacement leaves the old file as
// it was. The file is locked before it can have a name, so a sweeper never
// takes it from a live writer. FinishReplacement links the file in as `path`
// when no file has that name, else renames it over `path`, and then closes
// `fd`; on failure nothing of it stays.
int BeginReplacement(const std::string& path, mode_t mode, UniqueFd& fd, std::string& tempPath,
                     uid_t owner = static_cast<uid_t>(-1), gid_t group = static_cast<gid_t>(-1));
int FinishReplacement(const std::string& path, UniqueFd& fd, std::string& tempPath);
// Drops a replacement that will not be finished.
void AbandonReplacement(UniqueFd& fd, std::string& tempPath);

// Both halves of a replacement at once: `content` becomes the whole of `path`,
// a new file with exactly `mode` (and `owner`/`group` when given). Readers see
// the old file or the new one, never a part.
int ReplaceFile(const std::string& path, std::string_view content, mode_t mode,
                uid_t owner = static_cast<uid_t>(-1), gid_t group = static_cast<gid_t>(-1));

}  // namespace platform::fileio
