#include "platform/linked_program.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/internal/fileio.h"
#include "platform/files.h"
#include "platform/process.h"

namespace platform {
namespace {

// A descriptor number as the environment carries it: a plain decimal above
// the standard three.
int DescriptorNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number > STDERR_FILENO && number <= 65535 ? number : -1;
}

// poll() on one descriptor, retried when a signal cuts it short before the
// time is up; the returned events, 0 when nothing happened in time.
short PollOne(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  int n;
  while ((n = ::poll(&p, 1, static_cast<int>(timeout.count()))) < 0 && errno == EINTR) {
  }
  return n > 0 ? p.revents : 0;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

LinkedProgram::LinkedProgram(std::string lockFile, int lock) : lockFile_(std::move(lockFile)), lock_(lock) {}

std::unique_ptr<LinkedProgram> LinkedProgram::TryLock(const std::string& lockFile) {
  fileio::UniqueFd lock = TryLockFile(lockFile);
  if (!lock) return nullptr;
  return std::unique_ptr<LinkedProgram>(new LinkedProgram(lockFile, lock.release()));
}

LinkedProgram::~LinkedProgram() {
  bool programGone = true;
  if (fromProgram_ >= 0) programGone = (PollOne(fromProgram_, 0, std::chrono::milliseconds(0)) & (POLLHUP | POLLERR)) != 0;
  if (programGone) platform::RemoveLockFile(lockFile_, lock_);
  CloseIfOpen(fromProgram_);
  CloseIfOpen(lock_);
}

void LinkedProgram::Start(const std::vector<std::string>& argv, const std::string& folder,
                          const std::string& variable) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) RaiseErrno(errno);
  fileio::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  StartHidden(argv, folder, {lock_, writeEnd.get()},
              {variable + "=" + std::to_string(lock_) + ":" + std::to_string(writeEnd.get())});
  // Only the program holds the write end now: its end breaks the pipe.
  CloseIfOpen(fromProgram_);
  fromProgram_ = readEnd.release();
}

bool LinkedProgram::WaitDone(std::chrono::milliseconds timeout) const {
  if (fromProgram_ < 0) return true;
  // The byte the program writes is never read, so a program that has said
  // it is done keeps saying so.
  return (PollOne(fromProgram_, POLLIN, timeout) & (POLLIN | POLLHUP | POLLERR)) != 0;
}

StarterLink StarterLink::FromEnvironment(const std::string& variable) {
  StarterLink link;
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr) return link;
  const std::string text = value;
  ::unsetenv(variable.c_str());
  const auto colon = text.find(':');
  if (colon == std::string::npos) return link;
  const int lock = DescriptorNumber(text.substr(0, colon));
  const int pipe = DescriptorNumber(text.substr(colon + 1));
  // Only descriptors that really are what the starter said.
  if (lock < 0 || pipe < 0 || lock == pipe) return link;
  if (KindOfDescriptor(lock) != DescriptorKind::RegularFile || KindOfDescriptor(pipe) != DescriptorKind::Pipe)
    return link;
  link.lock_ = lock;
  link.toStarter_ = pipe;
  return link;
}

StarterLink::StarterLink(StarterLink&& other) noexcept
    : lock_(std::exchange(other.lock_, -1)), toStarter_(std::exchange(other.toStarter_, -1)) {}

StarterLink& StarterLink::operator=(StarterLink&& other) noexcept {
  if (this != &other) {
    Close();
    lock_ = std::exchange(other.lock_, -1);
    toStarter_ = std::exchange(other.toStarter_, -1);
  }
  return *this;
}

StarterLink::~StarterLink() { Close(); }

void StarterLink::Close() {
  CloseIfOpen(toStarter_);
  CloseIfOpen(lock_);
}

bool StarterLink::SayDoneAndAwaitRelease(std::chrono::milliseconds grace) {
  if (toStarter_ < 0) return false;
  const char done = 1;
  while (::write(toStarter_, &done, 1) < 0 && errno == EINTR) {
  }
  // The write end of a pipe reports an error once its reader has closed.
  const bool released = (PollOne(toStarter_, 0, grace) & (POLLERR | POLLHUP)) != 0;
  CloseIfOpen(toStarter_);
  return released;
}

void StarterLink::RemoveLockFile(const std::string& lockFile) const { platform::RemoveLockFile(lockFile, lock_); }

}  // namespace platform
