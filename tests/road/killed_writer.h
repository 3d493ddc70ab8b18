// The audit writer (audit_writer.cpp) as tests and benchmarks drive it: a
// real process, started with its standard output on a pipe of ours, stopped
// where they ask and killed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace audittest {

class AuditWriter {
 public:
  AuditWriter(const std::vector<std::string>& args, const std::string& errors) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{AUDIT_WRITER};
    argv.insert(argv.end(), args.begin(), args.end());
    try {
      pid_ = testsupport::detail::Spawn(argv, ends[1], errors);
    } catch (...) {
      ::close(ends[0]);
      ::close(ends[1]);
      throw;
    }
    ::close(ends[1]);
    out_ = ends[0];
  }
  ~AuditWriter() {
    Kill();
    ::close(out_);
  }
  AuditWriter(const AuditWriter&) = delete;
  AuditWriter& operator=(const AuditWriter&) = delete;

  // The next line it reports; "" once it has ended.
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ExitStatus();
  }
  // -1 when it did not exit by itself.
  int ExitStatus() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Leaves at the end of `file` the torn tail of a section write: a writer of
// `keys` into `section` killed once `bytes` bytes of its append at the end
// of the file are written (all of them when it has fewer, so that the record
// lacks only its name). Its report, "" when it ended without appending.
inline std::string TearAnAppend(const std::string& file, const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& keys, long bytes,
                                const std::string& errors) {
  std::string cut = std::to_string(bytes);
  cut.insert(cut.begin(), 'b');
  std::vector<std::string> args{"write", file, "append", cut, section};
  for (const auto& [key, value] : keys) args.push_back(std::string(key).append("=").append(value));
  AuditWriter writer(args, errors);
  return writer.ReadLine();
}

}  // namespace audittest
