// Saving replaces the file in one step: another process that watches or reads
// the path sees either the old file or the complete new one.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/internal/fileio.h"
#include "platform/xml/tree.h"

namespace platform::xml::detail {
namespace {

constexpr const char* kSource = "DOMDocument";

[[noreturn]] void Fail(int err, const std::string& path) {
  platform::RaiseErrno(err, kSource, err == ENOENT && platform::fileio::FolderMissing(path));
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view data) {
  if (path.empty()) platform::RaiseErrno(ENOENT, kSource);
  // A file marked read-only keeps its content: saving over it is refused,
  // although the folder would let the rename through.
  struct stat target {};
  if (::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) == 0)
    Fail(EACCES, path);
  // Owner-only: saved requests may hold a password. The file is written
  // without a name and renamed into place, so nothing is left behind when
  // the process is stopped half-way.
  if (int err = platform::fileio::ReplaceFile(path, data, 0600)) Fail(err, path);
}

}  // namespace platform::xml::detail
