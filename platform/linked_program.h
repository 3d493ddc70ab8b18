// A program started hidden (platform/process.h) that stays linked to the
// process that started it through two things handed over at its start: the
// exclusive lock its starter holds on a lock file (platform/file_lock.h),
// which the program then holds too, and the write end of a pipe. The program
// says through the pipe when its work is done, and the pipe breaks when it
// ends; the starter closing its end tells the program that the starter has
// let go. Both descriptors are named to the program in one environment
// variable, as "<lock>:<pipe>".
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The starter's side.
class LinkedProgram {
 public:
  // Takes the lock of `lockFile` (created owner-only, never through a
  // symbolic link) without waiting; nullptr while another process holds it.
  // Raises the runtime's error when the file cannot be opened or locked.
  static std::unique_ptr<LinkedProgram> TryLock(const std::string& lockFile);
  // Lets go of the program. The lock file is removed here only when no
  // program was started or the one started has ended: a program still at
  // work holds the lock and removes the file itself once it is done.
  ~LinkedProgram();
  LinkedProgram(const LinkedProgram&) = delete;
  LinkedProgram& operator=(const LinkedProgram&) = delete;

  // Starts `argv` hidden in `folder`, handing it the lock and the pipe's
  // write end, named in the environment variable `variable`. Raises what
  // StartHidden raises.
  void Start(const std::vector<std::string>& argv, const std::string& folder, const std::string& variable);

  // Blocks until the program has said it is done or has ended, at most
  // `timeout`: true once it has, on this call and every later one. True at
  // once when no program was started.
  bool WaitDone(std::chrono::milliseconds timeout) const;
  // The same without waiting.
  bool Done() const { return WaitDone(std::chrono::milliseconds(0)); }

 private:
  LinkedProgram(std::string lockFile, int lock);

  std::string lockFile_;
  int lock_ = -1;
  int fromProgram_ = -1;  // the pipe's read end, once a program was started
};

// The started program's side.
class StarterLink {
 public:
  // What the starter handed over in `variable`, which then leaves the
  // environment, so that programs this one starts inherit nothing of it.
  // Unlinked when this program was started otherwise, or when the variable
  // does not name an open regular file and an open pipe.
  static StarterLink FromEnvironment(const std::string& variable);
  StarterLink() = default;
  StarterLink(StarterLink&& other) noexcept;
  StarterLink& operator=(StarterLink&& other) noexcept;
  // Closes both descriptors: the lock is let go with the last of its holders.
  ~StarterLink();

  bool Linked() const { return toStarter_ >= 0; }

  // Tells the starter that the work is done, then waits up to `grace` until
  // the starter lets go. True when it did: from then on the lock is held by
  // this program alone. The pipe is closed either way.
  bool SayDoneAndAwaitRelease(std::chrono::milliseconds grace);

  // Removes `lockFile` when it still names the file of the handed lock.
  void RemoveLockFile(const std::string& lockFile) const;

 private:
  void Close();

  int lock_ = -1;
  int toStarter_ = -1;
};

}  // namespace platform
