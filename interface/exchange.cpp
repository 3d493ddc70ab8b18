#include "interface/exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "interface/file_admin.h"
#include "platform/change_wait.h"
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/process.h"

namespace dispensing {
namespace {

using platform::fileio::UniqueFd;

constexpr const char* kHandOver = "VELMORA_EXCHANGE";
// The message pump runs at least this often while a request waits.
constexpr std::chrono::milliseconds kPumpInterval{5};
// How long an executor waits for its facade to finish with the exchange; the
// facade only reads the answer and cleans up once the executor is done.
constexpr int kFacadeGraceMs = 60'000;

}  // namespace

std::string ExchangeLockFile(const std::string& id) { return CFileAdmin().GetAuditorPath() + "." + id + ".lock"; }

ExchangeLock::ExchangeLock(std::string path, UniqueFd lock) : path_(std::move(path)), lock_(std::move(lock)) {}

std::unique_ptr<ExchangeLock> ExchangeLock::Take(const std::string& lockFile, int limitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(limitSeconds, 0));
  std::unique_ptr<platform::ChangeWait> change;
  for (;;) {
    if (UniqueFd fd = platform::TryLockFile(lockFile))
      return std::unique_ptr<ExchangeLock>(new ExchangeLock(lockFile, std::move(fd)));
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    platform::DoEvents();
    // The last holder removes the file: that change wakes the wait at once.
    if (!change) change = std::make_unique<platform::ChangeWait>(CFileAdmin().GetAuditorPath());
    change->Wait(kPumpInterval);
  }
}

void ExchangeLock::StartExecutor(const std::vector<std::string>& argv, const std::string& folder) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) platform::RaiseErrno(errno);
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  platform::StartHidden(argv, folder, {lock_.get(), writeEnd.get()},
                        {std::string(kHandOver) + "=" + std::to_string(lock_.get()) + ":" +
                         std::to_string(writeEnd.get())});
  fromExecutor_ = std::move(readEnd);
}

bool ExchangeLock::ExecutorDone() const {
  if (!fromExecutor_) return true;
  pollfd p{fromExecutor_.get(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

ExchangeLock::~ExchangeLock() {
  // Only once no executor can hold the lock any more is the file ours to
  // remove; an executor still running removes it when it ends.
  bool executorGone = true;
  if (fromExecutor_) {
    pollfd p{fromExecutor_.get(), 0, 0};
    executorGone = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR));
  }
  if (executorGone) platform::RemoveLockFile(path_, lock_.get());
}

ExecutorExchange ExecutorExchange::FromEnvironment() {
  ExecutorExchange exchange;
  const char* value = std::getenv(kHandOver);
  if (value == nullptr) return exchange;
  char* end = nullptr;
  const long lock = std::strtol(value, &end, 10);
  if (end == value || *end != ':') return exchange;
  const char* second = end + 1;
  const long pipe = std::strtol(second, &end, 10);
  if (end == second || *end != '\0' || lock <= 2 || pipe <= 2 || lock > 65535 || pipe > 65535) return exchange;
  // Only descriptors that really are what the facade said.
  if (platform::KindOfDescriptor(static_cast<int>(lock)) != platform::DescriptorKind::RegularFile) return exchange;
  if (platform::KindOfDescriptor(static_cast<int>(pipe)) != platform::DescriptorKind::Pipe) return exchange;
  exchange.lock_ = static_cast<int>(lock);
  exchange.toFacade_ = static_cast<int>(pipe);
  ::unsetenv(kHandOver);
  return exchange;
}

void ExecutorExchange::Finish(const std::string& lockFile, const std::function<void()>& afterFacade) {
  if (toFacade_ < 0) return;
  const char done = 1;
  while (::write(toFacade_, &done, 1) < 0 && errno == EINTR) {
  }
  // The facade may still read the answer and clean up; the lock file is ours
  // to remove only once it has let go.
  pollfd p{toFacade_, 0, 0};
  int n;
  while ((n = ::poll(&p, 1, kFacadeGraceMs)) < 0 && errno == EINTR) {
  }
  if (n > 0 && (p.revents & (POLLERR | POLLHUP))) {
    // Still under the lock: no other exchange of the identifier can have begun.
    afterFacade();
    platform::RemoveLockFile(lockFile, lock_);
  }
  ::close(toFacade_);
  toFacade_ = -1;
}

}  // namespace dispensing
