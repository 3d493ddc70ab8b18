#include "initiator/dynamic_caller_callback.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <new>
#include <utility>

#include "initiator/dynamic_caller.h"

// The entry points are variadic so that each reads exactly the arguments its
// caller passed, however many. The Linux ABIs of x86-64 and AArch64 pass the
// integer arguments of a variadic function exactly as those of a fixed one
// (registers first, then the stack in order), so C code may call an entry
// point through a plain prototype.
#if !defined(__linux__) || !(defined(__x86_64__) || defined(__aarch64__))
#error "callback entry points rely on the x86-64 or AArch64 Linux calling convention"
#endif

namespace initiator {

namespace {

// Which entry each entry point serves (null: free).
std::array<std::atomic<CallbackEntry*>, kCallbackEntryPoints> servedEntry{};
std::mutex takingPoints;

template <std::size_t Point>
std::uintptr_t EntryPoint(std::uintptr_t first, ...) {
  CallbackEntry* entry = servedEntry[Point].load(std::memory_order_acquire);
  if (!entry) return 0;
  std::array<std::uintptr_t, kMaxCallArguments> words{};
  const auto count = static_cast<std::size_t>(entry->ArgumentCount());
  std::va_list rest;
  va_start(rest, first);
  for (std::size_t i = 0; i < count; ++i) words[i] = i == 0 ? first : va_arg(rest, std::uintptr_t);
  va_end(rest);
  return entry->Deliver(std::span<const std::uintptr_t>(words.data(), count));
}

using EntryFunction = std::uintptr_t (*)(std::uintptr_t, ...);

template <std::size_t... Point>
constexpr std::array<EntryFunction, sizeof...(Point)> EntryPoints(std::index_sequence<Point...>) {
  return {&EntryPoint<Point>...};
}
constexpr auto kEntryPoints = EntryPoints(std::make_index_sequence<kCallbackEntryPoints>{});

std::size_t TakeEntryPoint(CallbackEntry* entry) {
  std::lock_guard lock(takingPoints);
  for (std::size_t point = 0; point < kCallbackEntryPoints; ++point) {
    if (servedEntry[point].load(std::memory_order_relaxed)) continue;
    servedEntry[point].store(entry, std::memory_order_release);
    return point;
  }
  throw std::bad_alloc();
}

}  // namespace

CallbackEntry::CallbackEntry(int argumentCount, Target target, std::exception_ptr& failure)
    : argumentCount_(argumentCount),
      target_(std::move(target)),
      failure_(failure),
      point_(TakeEntryPoint(this)),
      address_(reinterpret_cast<void*>(kEntryPoints[point_])) {}

CallbackEntry::~CallbackEntry() {
  std::lock_guard lock(takingPoints);
  servedEntry[point_].store(nullptr, std::memory_order_release);
}

std::uintptr_t CallbackEntry::Deliver(std::span<const std::uintptr_t> arguments) noexcept {
  try {
    return target_(arguments);
  } catch (...) {
    if (!failure_) failure_ = std::current_exception();
    return 0;
  }
}

}  // namespace initiator
