// The checks the program makes before its window opens.
#pragma once

#include <QString>

#include <memory>

namespace dorvale {

// One instance per user: an advisory lock on a file in the user's runtime
// folder, held while the object lives. A lock left by an instance that
// crashed is released by the system with its process, so it never blocks.
class InstanceLock {
 public:
  InstanceLock();
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another instance holds the lock.
  bool Acquire();
  // $XDG_RUNTIME_DIR (else Qt's runtime location) / "dorvale.lock".
  static QString Path();

 private:
  struct Held;  // the platform's lock, while it is held
  std::unique_ptr<Held> held_;
};

// The start-up checks in order: single instance, then the settings file.
// Each failure shows its critical box; false means the program must end.
bool PassStartUpChecks(InstanceLock& lock);

}  // namespace dorvale
