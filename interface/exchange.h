// One exchange per identifier at a time, across processes: the facade takes
// the identifier's lock (Auditoria/.<identifier>.lock) before it writes
// anything of the request and hands it to the executor it starts, so the lock
// is held until both are done, also when the executor outlives the facade's
// wait. The executor tells the facade when it is done (or ends), and learns
// that the facade has finished with the exchange (platform/linked_program.h).
// The lock file is removed by whichever side is the last to hold it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linked_program.h"

namespace dispensing {

// The facade's side.
class ExchangeLock {
 public:
  // Takes the lock in `lockFile`, waiting up to `limitSeconds` with the
  // message pump running; nullptr when another exchange of the identifier
  // still holds it then.
  static std::unique_ptr<ExchangeLock> Take(const std::string& lockFile, int limitSeconds);

  // Starts the executor hidden (platform::StartHidden), sharing the lock.
  void StartExecutor(const std::vector<std::string>& argv, const std::string& folder);
  // Blocks until the executor has said it is done or has ended, at most
  // `timeout`; true once it has.
  bool WaitForExecutor(std::chrono::milliseconds timeout) const { return executor_->WaitDone(timeout); }
  // Without waiting.
  bool ExecutorDone() const { return executor_->Done(); }

 private:
  explicit ExchangeLock(std::unique_ptr<platform::LinkedProgram> executor) : executor_(std::move(executor)) {}
  std::unique_ptr<platform::LinkedProgram> executor_;
};

// The executor's side: what its facade handed over, if it was started by one.
class ExecutorExchange {
 public:
  static ExecutorExchange FromEnvironment();
  // Tells the facade that the executor is done, waits until the facade has
  // finished with the exchange, then, still holding the lock, runs
  // `afterFacade` and removes the lock file.
  void Finish(const std::string& lockFile, const std::function<void()>& afterFacade);

 private:
  platform::StarterLink facade_;
};

// The lock file of an identifier.
std::string ExchangeLockFile(const std::string& id);

}  // namespace dispensing
