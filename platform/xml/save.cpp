// Saving replaces the file in one step: another process that watches or reads
// the path sees either the old file or the complete new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/error.h"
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
  const std::string folder = FolderOf(path);
  // A read-only file is not replaced, as on Windows, although the folder would
  // let the rename through.
  struct stat target {};
  if (::lstat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && (target.st_mode & S_IWUSR) == 0)
    Fail(EACCES, folder);
  std::string tmpl = folder + "/.xmlsave.XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // mkstemp creates the file for its owner only: saved requests may hold a password.
  int fd = ::mkstemp(name.data());
  if (fd < 0) Fail(errno, folder);
  const std::string tmp(name.data());
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      Fail(err, folder);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail(err, folder);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    Fail(err, folder);
  }
}

}  // namespace platform::xml::detail
