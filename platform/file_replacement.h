// A file written whole or not at all. The stream writes into a new file in the
// folder of the target that has no name yet; Commit renames it over the target.
// A process killed half-way leaves the previous file as it was, and one that
// is dropped without Commit (an error on the way) leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace platform {

class FileReplacement {
 public:
  // Raises the runtime's file errors: 70 for a folder that may not be
  // written, 76 for a missing one, 75 for a folder standing at `path`. The
  // new file has exactly `mode`.
  FileReplacement(const std::string& path, mode_t mode);
  ~FileReplacement();  // without Commit: the new file goes
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  std::FILE* Stream() const { return stream_; }
  // Flushes the stream and puts the file in place of the target (a symbolic
  // link there is replaced, never written through). Raises the write's or the
  // rename's error, leaving the target as it was.
  void Commit();

 private:
  std::string path_;
  std::string tempPath_;
  std::FILE* stream_ = nullptr;
};

}  // namespace platform
