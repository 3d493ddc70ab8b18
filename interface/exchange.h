// One exchange per identifier at a time, across processes: the facade takes
// the identifier's lock (Auditoria/.<identifier>.lock) before it writes
// anything of the request and hands it to the executor it starts, so the lock
// is held until both are done, also when the executor outlives the facade's
// wait. A pipe tells each side when the other is done: the executor writes
// to it (or ends) when its work is over, and sees it broken once the facade
// has finished with the exchange. The lock file is removed by whichever side
// is the last to hold it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fileio.h"

namespace dispensing {

// The facade's side.
class ExchangeLock {
 public:
  // Takes the lock in `lockFile`, waiting up to `limitSeconds` with the
  // message pump running; nullptr when another exchange of the identifier
  // still holds it then.
  static std::unique_ptr<ExchangeLock> Take(const std::string& lockFile, int limitSeconds);
  ~ExchangeLock();
  ExchangeLock(const ExchangeLock&) = delete;
  ExchangeLock& operator=(const ExchangeLock&) = delete;

  // Starts the executor hidden (platform::StartHidden), sharing the lock.
  void StartExecutor(const std::vector<std::string>& argv, const std::string& folder);
  // The read end of the pipe: readable or closed once the executor is done.
  int ExecutorFd() const { return fromExecutor_.get(); }
  // Without waiting: whether the executor has said it is done, or has ended.
  bool ExecutorDone() const;

 private:
  ExchangeLock(std::string path, platform::fileio::UniqueFd lock);
  std::string path_;
  platform::fileio::UniqueFd lock_;
  platform::fileio::UniqueFd fromExecutor_;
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
  int lock_ = -1;
  int toFacade_ = -1;
};

// The lock file of an identifier.
std::string ExchangeLockFile(const std::string& id);

}  // namespace dispensing
