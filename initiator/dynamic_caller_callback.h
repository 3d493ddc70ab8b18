// One native entry point of the library caller: an address that C code can
// call with a fixed number of word-sized integer arguments, and that hands
// the call to a C++ target.
//
// The entry points are functions compiled into the module, a fixed pool of
// them shared by the process: nothing is generated at run time, no memory is
// made executable and no file is made. Each entry point serves one
// CallbackEntry at a time; one released is handed out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>

namespace initiator {

// How many entry points the process has in all (four callers' worth).
inline constexpr std::size_t kCallbackEntryPoints = 240;

class CallbackEntry {
 public:
  // The arguments as the caller passed them, one machine word each; the
  // result goes back to the caller in the return register.
  using Target = std::function<std::uintptr_t(std::span<const std::uintptr_t>)>;

  // Takes a free entry point; std::bad_alloc when every one is in use.
  // A target's failure cannot cross the C frames between the entry point and
  // the code that called the library: it is kept in `failure` (the first one
  // wins) and C sees a result of 0.
  CallbackEntry(int argumentCount, Target target, std::exception_ptr& failure);
  // Gives the entry point back; C code that still calls it gets 0.
  ~CallbackEntry();
  CallbackEntry(const CallbackEntry&) = delete;
  CallbackEntry& operator=(const CallbackEntry&) = delete;

  void* Address() const { return address_; }
  int ArgumentCount() const { return argumentCount_; }

  // What the entry point does once it has read its arguments.
  std::uintptr_t Deliver(std::span<const std::uintptr_t> arguments) noexcept;

 private:
  int argumentCount_;
  Target target_;
  std::exception_ptr& failure_;
  std::size_t point_;
  void* address_;
};

}  // namespace initiator
