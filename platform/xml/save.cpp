// Saving replaces the file in one step: another process that watches or reads
// the path sees either the old file or the complete new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/fileio.h"
#include "platform/xml/tree.h"

namespace platform::xml::detail {
namespace {

constexpr const char* kSource = "DOMDocument";

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool FolderExists(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void Fail(int err, const std::string& folder) {
  platform::RaiseErrno(err, kSource, err == ENOENT && !FolderExists(folder));
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view data) {
  if (path.empty()) platform::RaiseErrno(ENOENT, kSource);
  // A read-only file is not replaced, as on Windows, although the folder would
  // let the rename through.
  struct stat target {};
  if (::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) == 0)
    Fail(EACCES, FolderOf(path));
  // Owner-only: saved requests may hold a password. The file is written
  // without a name and renamed into place, so nothing is left behind when
  // the process is stopped half-way.
  if (int err = platform::fileio::ReplaceFile(path, data, 0600)) Fail(err, FolderOf(path));
}

}  // namespace platform::xml::detail
