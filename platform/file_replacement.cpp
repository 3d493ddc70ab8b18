#include "platform/file_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/internal/fileio.h"

namespace platform {

FileReplacement::FileReplacement(const std::string& path, mode_t mode) : path_(path) {
  // A folder in the way could never be replaced: say so now, not at the end.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RaiseErrno(EISDIR);
  fileio::UniqueFd fd;
  if (int e = fileio::BeginReplacement(path, mode, fd, tempPath_)) RaiseErrno(e, {}, e == ENOENT);
  stream_ = ::fdopen(fd.get(), "wb");
  if (!stream_) {
    const int e = errno;
    fileio::AbandonReplacement(fd, tempPath_);
    RaiseErrno(e);
  }
  fd.release();
}

FileReplacement::~FileReplacement() {
  if (!stream_) return;
  // The stream owns the descriptor: closing it drops a file without a name.
  std::fclose(stream_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void FileReplacement::Commit() {
  if (!stream_) Raise(err::kInvalidProcedureCall);
  int e = std::fflush(stream_) != 0 ? errno : 0;
  // The descriptor goes to the rename; the stream must not close it again.
  fileio::UniqueFd fd(::dup(::fileno(stream_)));
  if (e == 0 && !fd) e = errno;
  std::fclose(stream_);
  stream_ = nullptr;
  if (e != 0) {
    fileio::AbandonReplacement(fd, tempPath_);
    RaiseErrno(e);
  }
  if (int failed = fileio::FinishReplacement(path_, fd, tempPath_)) RaiseErrno(failed, {}, failed == ENOENT);
}

}  // namespace platform
