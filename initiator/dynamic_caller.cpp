/*
 * Calls native functions whose address and signature are known only at run time, and makes entry
 * points through which C code can call back. CallFunc loads the module, finds the export and hands
 * its address to CallCommon, which CallPointer reaches directly; CallCommon describes the
 * arguments to libffi, makes the call and turns the raw result into a Variant. Both callback
 * methods check their arguments, build a target and store it through PlaceCallback. The two halves
 * share callbackFailure_: an error raised in a target during a call is kept there and thrown again
 * once the native function has returned.
 */
#include "initiator/dynamic_caller.h"

#include <ffi.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/error.h"

namespace initiator {

namespace {

constexpr const char* kCallFunc = "cCallFunc2.CallFunc";
constexpr const char* kCallCommon = "cCallFunc2.CallCommon";
constexpr const char* kCallbackCdecl = "cCallFunc2.CallbackCdecl";
constexpr const char* kCallbackObj = "cCallFunc2.CallbackObj";

[[noreturn]] void RaiseCaller(CallerError offset, const char* text, const char* source) {
  throw platform::Error(platform::kAutomationErrorBase + offset, text, source);
}

// An ELF module exports names only: "#7" can never be found.
bool IsOrdinal(const std::string& name) { return !name.empty() && name.front() == '#'; }

void* LookUp(const platform::NativeLibrary& module, const std::string& name) {
  return IsOrdinal(name) ? nullptr : module.Export(name);
}

// A null result stands for a code with no case here, which CallCommon reports as an unknown return
// type before anything is called.
ffi_type* ReturnType(std::int32_t retType) {
  switch (retType) {
    case kRetByte: return &ffi_type_uint8;
    case kRetInteger: return &ffi_type_sint16;
    case kRetLong: return &ffi_type_sint32;
    case kRetCurrency: return &ffi_type_sint64;
    case kRetSingle: return &ffi_type_float;
    case kRetDouble: return &ffi_type_double;
    case kRetVoid: return &ffi_type_void;
    default: return nullptr;
  }
}

ffi_type* ArgumentType(CallArgument::Kind kind) {
  switch (kind) {
    case CallArgument::Kind::Byte: return &ffi_type_uint8;
    case CallArgument::Kind::Long: return &ffi_type_ulong;
    case CallArgument::Kind::Pointer: return &ffi_type_pointer;
  }
  return &ffi_type_pointer;
}

bool IsCallbackSlot(std::int32_t nIndex) { return nIndex >= 1 && nIndex <= kCallbackSlots; }
// The upper limit also protects memory: the argument arrays of WordCall and of the entry points
// hold kMaxCallArguments elements and are filled without another check.
bool IsArgumentCount(std::int32_t nParams) {
  return nParams >= 0 && nParams <= static_cast<std::int32_t>(kMaxCallArguments);
}

// A C function called with a fixed number of word arguments and a word result,
// prepared once for the entry point that forwards to it.
class WordCall {
 public:
  WordCall(void* address, std::size_t count) : address_(address), types_(count, &ffi_type_ulong) {
    if (ffi_prep_cif(&cif_, FFI_DEFAULT_ABI, static_cast<unsigned>(count), &ffi_type_ulong, types_.data()) != FFI_OK)
      platform::Raise(platform::err::kInvalidProcedureCall, kCallbackCdecl);
  }
  // The cif_ of a copy would still point into the types_ of the original.
  WordCall(const WordCall&) = delete;
  WordCall& operator=(const WordCall&) = delete;

  // The number of words must match the count given to the constructor, because libffi reads as
  // many pointers from values as the cif was prepared for.
  std::uintptr_t operator()(std::span<const std::uintptr_t> words) {
    std::array<void*, kMaxCallArguments> values{};
    for (std::size_t i = 0; i < words.size(); ++i) values[i] = const_cast<std::uintptr_t*>(&words[i]);
    ffi_arg result = 0;
    ffi_call(&cif_, FFI_FN(address_), &result, values.data());
    return result;
  }

 private:
  void* address_;
  std::vector<ffi_type*> types_;  // the cif points into it
  ffi_cif cif_{};
};

// Calls `member` of `object` by name: each word's low 32 bits as a Long, the
// result a Long again (Empty as 0), widened with its sign.
CallbackEntry::Target MemberCall(platform::ObjectRef object, const platform::Member& member) {
  // The lambda owns the object reference and copies of the name and kind, so it does not depend on
  // the caller's Member staying alive.
  return [object = std::move(object), name = member.name, kind = member.kind](std::span<const std::uintptr_t> words) {
    std::vector<platform::Variant> args;
    args.reserve(words.size());
    for (std::uintptr_t word : words) args.emplace_back(static_cast<std::int32_t>(word));
    const platform::Variant result = object->Invoke(name, kind, args);
    const std::int32_t value = result.IsEmpty() ? 0 : result.ToLong();
    // A word of 0xFFFFFFFF reaches the member as -1, and a result of -1 goes back as a word with
    // all 64 bits set.
    return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(value));
  };
}

}  // namespace

cCallFunc2::cCallFunc2() = default;

cCallFunc2::~cCallFunc2() {
  // The entry points may forward into the module: they go first.
  for (auto& entry : callbacks_) entry.reset();
  module_.reset();
}

void* cCallFunc2::PlaceCallback(std::int32_t nIndex, std::int32_t nParams, CallbackEntry::Target target,
                                 const char* source) {
  // The callers have already checked nIndex, so 1 to 60 map to elements 0 to 59.
  auto& slot = callbacks_[static_cast<std::size_t>(nIndex - 1)];
  slot.reset();  // its entry point may serve the new one
  try {
    // The constructor also throws std::bad_alloc when no entry point of the process is free, so
    // both cases become the out-of-memory error. The slot is then left empty, and the entry it
    // held before is gone.
    slot = std::make_unique<CallbackEntry>(nParams, std::move(target), callbackFailure_);
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::err::kOutOfMemory, source);
  }
  return slot->Address();
}

void* cCallFunc2::CallbackCdecl(void* nModFuncAddr, std::int32_t nParams, std::int32_t nIndex) {
  if (!IsCallbackSlot(nIndex) || !IsArgumentCount(nParams) || !nModFuncAddr)
    RaiseCaller(kCdeclInvalidParameter, "Invalid parameter", kCallbackCdecl);
  // Held by shared_ptr so that the lambda can be copied although WordCall cannot.
  auto call = std::make_shared<WordCall>(nModFuncAddr, static_cast<std::size_t>(nParams));
  return PlaceCallback(
      nIndex, nParams, [call](std::span<const std::uintptr_t> words) { return (*call)(words); }, kCallbackCdecl);
}

void* cCallFunc2::CallbackObj(std::int32_t /*objType*/, const platform::ObjectRef& objCallback, std::int32_t nParams,
                              std::int32_t nOrdinal, bool /*bCDECL*/, std::int32_t nIndex) {
  if (!IsCallbackSlot(nIndex) || !IsArgumentCount(nParams) || !objCallback)
    RaiseCaller(kObjInvalidParameter, "Invalid parameter", kCallbackObj);
  const auto& members = objCallback->Class().Members();
  if (nOrdinal < 1 || static_cast<std::size_t>(nOrdinal) > members.size())
    RaiseCaller(kOrdinalNotFound, "Ordinal not found", kCallbackObj);
  const platform::Member& member = members[static_cast<std::size_t>(nOrdinal - 1)];
  return PlaceCallback(nIndex, nParams, MemberCall(objCallback, member), kCallbackObj);
}

// Needs module_ to be loaded. Only addresses that were found are remembered, so a missing name is
// looked up and counted again at each request.
void* cCallFunc2::Resolve(const std::string& strFunc) {
  auto known = exports_.find(strFunc);
  if (known != exports_.end()) return known->second;
  ++lookups_;
  void* address = LookUp(*module_, strFunc);
  if (!address) RaiseCaller(kFunctionNotFound, "Function not found", kCallFunc);
  exports_.emplace(strFunc, address);
  return address;
}

platform::Variant cCallFunc2::CallFunc(const std::string& strDll, std::int32_t retType, const std::string& strFunc,
                                       const std::vector<CallArgument>& params) {
  // File names on Linux tell letter case apart: "LIB.so" is another module.
  if (!module_ || strDll != moduleName_) {
    // The new module goes into a local first, so a failed load leaves the current module, its name
    // and its resolved exports in use.
    auto loaded = platform::NativeLibrary::Load(strDll);
    if (!loaded) RaiseCaller(kDllFailedLoad, "DLL failed load", kCallFunc);
    ++loads_;
    module_ = std::move(loaded);
    moduleName_ = strDll;
    // The remembered addresses belonged to the module just replaced.
    exports_.clear();
  }
  void* address = Resolve(strFunc);
  return CallCommon(retType, address, params);
}

platform::Variant cCallFunc2::CallPointer(std::int32_t retType, void* address,
                                          const std::vector<CallArgument>& params) {
  return CallCommon(retType, address, params);
}

platform::Variant cCallFunc2::CallCommon(std::int32_t retType, void* address,
                                         const std::vector<CallArgument>& params) {
  // Checked first because types, slots and values below have room for exactly kMaxCallArguments
  // entries.
  if (params.size() > kMaxCallArguments) platform::Raise(platform::err::kSubscriptOutOfRange);
  ffi_type* returns = ReturnType(retType);
  if (!returns) RaiseCaller(kUnknownReturnType, "Unknown return type", kCallCommon);

  const std::size_t count = params.size();
  ffi_type* types[kMaxCallArguments];
  // Each argument's storage has the width its type announces to libffi.
  union Slot {
    std::uint8_t byte;
    unsigned long number;
    void* pointer;
  } slots[kMaxCallArguments];
  void* values[kMaxCallArguments];
  for (std::size_t i = 0; i < count; ++i) {
    types[i] = ArgumentType(params[i].kind);
    switch (params[i].kind) {
      case CallArgument::Kind::Byte: slots[i].byte = static_cast<std::uint8_t>(params[i].value); break;
      case CallArgument::Kind::Long: slots[i].number = static_cast<unsigned long>(params[i].value); break;
      case CallArgument::Kind::Pointer: slots[i].pointer = reinterpret_cast<void*>(params[i].value); break;
    }
    // All members of a union start at the same address, so this pointer suits whichever one was
    // written.
    values[i] = &slots[i];
  }

  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), returns, types) != FFI_OK)
    platform::Raise(platform::err::kInvalidProcedureCall, kCallCommon);

  // libffi widens small integer results to a full register.
  alignas(16) unsigned char result[16] = {};
  errno = 0;
  // A failure left by a callback that ran outside a call must not be raised by this one.
  callbackFailure_ = nullptr;
  ffi_call(&cif, FFI_FN(address), result, count ? values : nullptr);
  // errno is read at once, before other code can change it, and is kept even when a callback's
  // error is rethrown below.
  lastError_ = errno;
  // What a callback target raised while the function ran reaches our caller now.
  if (callbackFailure_) std::rethrow_exception(std::exchange(callbackFailure_, nullptr));

  // Each case copies the buffer into the type libffi wrote there and then narrows it: low bits
  // 0xFF give 255 as a byte, and 0xFFFF gives -1 as a 16-bit integer.
  switch (retType) {
    case kRetByte: {
      ffi_arg raw;
      std::memcpy(&raw, result, sizeof raw);
      return platform::Variant(static_cast<std::int16_t>(static_cast<std::uint8_t>(raw)));
    }
    case kRetInteger: {
      ffi_sarg raw;
      std::memcpy(&raw, result, sizeof raw);
      return platform::Variant(static_cast<std::int16_t>(raw));
    }
    case kRetLong: {
      ffi_sarg raw;
      std::memcpy(&raw, result, sizeof raw);
      return platform::Variant(static_cast<std::int32_t>(raw));
    }
    case kRetCurrency: {
      std::int64_t raw;
      std::memcpy(&raw, result, sizeof raw);
      // A raw value of 12345 becomes 1.2345. The result is a double, so very large amounts lose
      // their last digits.
      return platform::Variant(static_cast<double>(raw) / 10000.0);
    }
    case kRetSingle: {
      float raw;
      std::memcpy(&raw, result, sizeof raw);
      return platform::Variant(static_cast<double>(raw));
    }
    case kRetDouble: {
      double raw;
      std::memcpy(&raw, result, sizeof raw);
      return platform::Variant(raw);
    }
    // Only kRetVoid arrives here, since ReturnType has already turned away unknown codes.
    default: return platform::Variant();
  }
}

bool cCallFunc2::IsValidDll(const std::string& strDll) { return platform::NativeLibrary::Load(strDll) != nullptr; }

bool cCallFunc2::IsValidMethod(const std::string& strDll, const std::string& strFunc) {
  const auto module = platform::NativeLibrary::Load(strDll);
  return module && LookUp(*module, strFunc) != nullptr;
}

}  // namespace initiator
