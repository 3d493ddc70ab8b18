// A writer of a sectioned profile file, for tests that kill it.
//   write <file> <stop-at> <cut> <section> <key>=<value>...
//       One section write. With stop-at k > 0, the k-th write of bytes into a
//       named regular file stops the process, which reports it on standard output
//       ("stopped <t|o> <sector boundaries inside the write>\n", t when the
//       write goes to <file> itself) and waits to be killed: before the write
//       when cut is 0, or after the write's bytes up to its cut-th sector
//       boundary, as a write stopped by a kill or a power cut can end. With
//       stop-at "append", the first write into <file> at its end stops it;
//       with cut "b<n>", after the write's first n bytes.
//       Exit status 0 when the write succeeded, 1 when it failed.
//   grow <file> <records>
//       Grows and shrinks records OLD0 .. OLD<records - 1> in turn, without
//       end; the i-th write sets RESPUESTA_GENERADA to i and TEXTO_RESPUESTA
//       to TextOf(i). Reports "ready\n" once its first write is done.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audit_writer_text.h"
#include "platform/profile_section.h"

namespace {

constexpr std::uint64_t kSector = 512;

std::string target;        // the file written
long stopAt = 0, cut = 0;  // from the command line
bool stopAtAppend = false;
long cutBytes = -1;  // with cut "b<n>": n
long writes = 0;

void Say(const std::string& line) {
  const std::string text = line + "\n";
  (void)::syscall(SYS_write, 1, text.data(), text.size());
}

[[noreturn]] void WaitForTheKill() {
  for (;;) ::pause();
}

bool WritesTheTarget(int fd) {
  struct stat written {}, named {};
  return ::fstat(fd, &written) == 0 && ::stat(target.c_str(), &named) == 0 && written.st_ino == named.st_ino &&
         written.st_dev == named.st_dev;
}

// Every write of bytes into a file comes by here: `write` does it, from
// `offset`, `length` bytes at most.
template <typename Write>
ssize_t Counted(int fd, std::uint64_t offset, std::size_t length, const Write& write) {
  struct stat st {};
  // A file without a name yet (a replacement being written) is seen by no
  // one if the writer dies: its writes are no moments worth a kill.
  if (fd <= 2 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0) return write(length);
  const bool stops = stopAtAppend ? offset == static_cast<std::uint64_t>(st.st_size) && WritesTheTarget(fd)
                                  : ++writes == stopAt;
  if (!stops) return write(length);
  const bool toTarget = WritesTheTarget(fd);
  std::vector<std::uint64_t> boundaries;
  for (std::uint64_t b = (offset / kSector + 1) * kSector; b < offset + length; b += kSector) boundaries.push_back(b);
  if (cutBytes >= 0) write(std::min<std::size_t>(length, static_cast<std::size_t>(cutBytes)));
  else if (cut > 0 && static_cast<std::size_t>(cut) <= boundaries.size()) write(boundaries[cut - 1] - offset);
  Say("stopped " + std::string(toTarget ? "t " : "o ") + std::to_string(boundaries.size()));
  WaitForTheKill();
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* bytes, std::size_t length, off_t offset) {
  return Counted(fd, static_cast<std::uint64_t>(offset), length, [&](std::size_t n) {
    return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, bytes, n, offset));
  });
}
extern "C" ssize_t pwrite64(int fd, const void* bytes, std::size_t length, off_t offset) {
  return pwrite(fd, bytes, length, offset);
}
extern "C" ssize_t write(int fd, const void* bytes, std::size_t length) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return Counted(fd, at < 0 ? 0 : static_cast<std::uint64_t>(at), length, [&](std::size_t n) {
    return static_cast<ssize_t>(::syscall(SYS_write, fd, bytes, n));
  });
}

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() >= 5 && a[0] == "write") {
    target = a[1];
    stopAtAppend = a[2] == "append";
    if (!stopAtAppend) stopAt = std::stol(a[2]);
    if (a[3].starts_with('b')) cutBytes = std::stol(a[3].substr(1));
    else cut = std::stol(a[3]);
    platform::ProfileKeys keys;
    for (std::size_t i = 5; i < a.size(); ++i) {
      const auto eq = a[i].find('=');
      keys.emplace_back(a[i].substr(0, eq), eq == std::string::npos ? std::string() : a[i].substr(eq + 1));
    }
    return platform::WriteProfileSection(target, a[4], keys) ? 0 : 1;
  }
  if (a.size() == 3 && a[0] == "grow") {
    const long records = std::stol(a[2]);
    for (long i = 1;; ++i) {
      if (!platform::WriteProfileSection(a[1], "OLD" + std::to_string(i % records),
                                         {{"RESPUESTA_GENERADA", std::to_string(i)},
                                          {"TEXTO_RESPUESTA", audittest::TextOf(i)}}))
        return 1;
      if (i == 1) Say("ready");
    }
  }
  return 2;
}
