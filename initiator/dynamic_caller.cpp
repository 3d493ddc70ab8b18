#include "initiator/dynamic_caller.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace initiator {

namespace {

constexpr const char* kCallFunc = "cCallFunc2.CallFunc";
constexpr const char* kCallCommon = "cCallFunc2.CallCommon";

[[noreturn]] void RaiseCaller(CallerError offset, const char* text, const char* source) {
  throw platform::Error(platform::kAutomationErrorBase + offset, text, source);
}

void* Load(const std::string& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

// An ELF module exports names only: "#7" can never be found.
bool IsOrdinal(const std::string& name) { return !name.empty() && name.front() == '#'; }

void* LookUp(void* module, const std::string& name) {
  if (IsOrdinal(name)) return nullptr;
  ::dlerror();
  return ::dlsym(module, name.c_str());
}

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

}  // namespace

cCallFunc2::~cCallFunc2() {
  if (module_) ::dlclose(module_);
}

void* cCallFunc2::Resolve(const std::string& strFunc) {
  auto known = exports_.find(strFunc);
  if (known != exports_.end()) return known->second;
  ++lookups_;
  void* address = LookUp(module_, strFunc);
  if (!address) RaiseCaller(kFunctionNotFound, "Function not found", kCallFunc);
  exports_.emplace(strFunc, address);
  return address;
}

platform::Variant cCallFunc2::CallFunc(const std::string& strDll, std::int32_t retType, const std::string& strFunc,
                                       const std::vector<CallArgument>& params) {
  // File names on Linux tell letter case apart: "LIB.so" is another module.
  if (!module_ || strDll != moduleName_) {
    void* loaded = Load(strDll);
    if (!loaded) RaiseCaller(kDllFailedLoad, "DLL failed load", kCallFunc);
    ++loads_;
    if (module_) ::dlclose(module_);
    module_ = loaded;
    moduleName_ = strDll;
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
    values[i] = &slots[i];
  }

  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), returns, types) != FFI_OK)
    platform::Raise(platform::err::kInvalidProcedureCall, kCallCommon);

  // libffi widens small integer results to a full register.
  alignas(16) unsigned char result[16] = {};
  errno = 0;
  ffi_call(&cif, FFI_FN(address), result, count ? values : nullptr);
  lastError_ = errno;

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
    default: return platform::Variant();
  }
}

bool cCallFunc2::IsValidDll(const std::string& strDll) {
  void* module = Load(strDll);
  if (!module) return false;
  ::dlclose(module);
  return true;
}

bool cCallFunc2::IsValidMethod(const std::string& strDll, const std::string& strFunc) {
  void* module = Load(strDll);
  if (!module) return false;
  const bool found = LookUp(module, strFunc) != nullptr;
  ::dlclose(module);
  return found;
}

}  // namespace initiator
