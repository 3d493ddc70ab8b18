#include "interface/exchange.h"

#include <chrono>

#include "interface/file_admin.h"
#include "platform/change_wait.h"
#include "platform/hooks.h"

namespace dispensing {
namespace {

constexpr const char* kHandOver = "VELMORA_EXCHANGE";
// The message pump runs at least this often while a request waits.
constexpr std::chrono::milliseconds kPumpInterval{5};
// How long an executor waits for its facade to finish with the exchange; the
// facade only reads the answer and cleans up once the executor is done.
constexpr std::chrono::milliseconds kFacadeGrace{60'000};

}  // namespace

std::string ExchangeLockFile(const std::string& id) { return CFileAdmin().GetAuditorPath() + "." + id + ".lock"; }

std::unique_ptr<ExchangeLock> ExchangeLock::Take(const std::string& lockFile, int limitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(limitSeconds, 0));
  std::unique_ptr<platform::ChangeWait> change;
  for (;;) {
    if (auto executor = platform::LinkedProgram::TryLock(lockFile))
      return std::unique_ptr<ExchangeLock>(new ExchangeLock(std::move(executor)));
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    platform::DoEvents();
    // The last holder removes the file: that change wakes the wait at once.
    if (!change) change = std::make_unique<platform::ChangeWait>(CFileAdmin().GetAuditorPath());
    change->Wait(kPumpInterval);
  }
}

void ExchangeLock::StartExecutor(const std::vector<std::string>& argv, const std::string& folder) {
  executor_->Start(argv, folder, kHandOver);
}

ExecutorExchange ExecutorExchange::FromEnvironment() {
  ExecutorExchange exchange;
  exchange.facade_ = platform::StarterLink::FromEnvironment(kHandOver);
  return exchange;
}

void ExecutorExchange::Finish(const std::string& lockFile, const std::function<void()>& afterFacade) {
  if (!facade_.Linked()) return;
  // The facade may still read the answer and clean up; the lock file is ours
  // to remove only once it has let go.
  if (!facade_.SayDoneAndAwaitRelease(kFacadeGrace)) return;
  // Still under the lock: no other exchange of the identifier can have begun.
  afterFacade();
  facade_.RemoveLockFile(lockFile);
}

}  // namespace dispensing
