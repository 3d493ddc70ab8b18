// Calls a function of a native library that the module does not link: an
// export of a module named by its path, found by name at run time, with a
// list of plain arguments, through libffi. It also hands out entry points
// that C code can call back (see dynamic_caller_callback.h). The project
// writes no machine code and no mapping is writable and executable at once.
//
// Errors are raised at the automation base plus an offset; the class has no
// handler of its own, so they reach its caller.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "initiator/dynamic_caller_callback.h"
#include "platform/automation.h"
#include "platform/native_library.h"
#include "platform/variant.h"

namespace initiator {

// How one argument travels: as a byte, as the platform's native unsigned long
// (what the PKCS#11 standard calls CK_ULONG) or as a pointer.
struct CallArgument {
  enum class Kind { Byte, Long, Pointer };
  Kind kind = Kind::Long;
  std::uintptr_t value = 0;

  static CallArgument Byte(std::uint8_t v) { return {Kind::Byte, v}; }
  static CallArgument Long(unsigned long v) { return {Kind::Long, v}; }
  static CallArgument Pointer(const void* p) { return {Kind::Pointer, reinterpret_cast<std::uintptr_t>(p)}; }
};

// The forms in which a result is taken from the function.
enum RetType : std::int32_t {
  kRetByte = 0,     // the low 8 bits
  kRetInteger = 4,  // 16-bit integer
  kRetLong = 9,     // 32-bit integer
  kRetCurrency = 13,  // 8-byte value read as a currency: the 64 bits counted in ten-thousandths
  kRetSingle = 20,
  kRetDouble = 24,
  kRetVoid = 26,  // no value: Empty
};

inline constexpr std::size_t kMaxCallArguments = 60;
// Entry points are numbered 1 to 60 in each caller.
inline constexpr std::int32_t kCallbackSlots = 60;

// Offsets of the caller's errors above the automation base.
enum CallerError : std::int32_t {
  kDllFailedLoad = 0,
  kFunctionNotFound = 1,
  kCdeclInvalidParameter = 2,
  kObjInvalidParameter = 3,
  kOrdinalNotFound = 4,
  kUnknownReturnType = 5,
};

class cCallFunc2 {
 public:
  cCallFunc2();
  ~cCallFunc2();
  cCallFunc2(const cCallFunc2&) = delete;
  cCallFunc2& operator=(const cCallFunc2&) = delete;

  // Calls export `strFunc` of module `strDll` (loaded once and kept until
  // another module is named; its exports are resolved once each). A name
  // "#<n>" asks for an ordinal, which no ELF module has. More than 60
  // arguments is error 9.
  platform::Variant CallFunc(const std::string& strDll, std::int32_t retType, const std::string& strFunc,
                             const std::vector<CallArgument>& params);
  // The same for the function at `address`.
  platform::Variant CallPointer(std::int32_t retType, void* address, const std::vector<CallArgument>& params);

  // Entry point `nIndex` (1 to 60; writing it again releases the one before):
  // C code that calls it with `nParams` integer or pointer arguments (at most
  // 60) reaches the function at `nModFuncAddr` with the same arguments and
  // gets its result back, a whole machine word. Error 2 for an index or count
  // out of range, or no function; the runtime's error 7 when every entry
  // point of the process is in use.
  void* CallbackCdecl(void* nModFuncAddr, std::int32_t nParams, std::int32_t nIndex);
  // Entry point `nIndex` that calls, by late binding, the member at
  // `nOrdinal` (counted from 1 in the order the object's class declares its
  // members) of `objCallback` with `nParams` arguments, each the low 32 bits
  // of what C passed, as a Long; the member's result goes back as a Long
  // (Empty as 0). The entry keeps the object alive until it is released.
  // Error 3 for an index or count out of range, or Nothing; error 4 for an
  // ordinal the class does not have; 7 as above. `objType` selects nothing (every object
  // has one member table) and `bCDECL` changes nothing (the platform has one
  // calling convention, in which the caller removes the arguments).
  // A member that raises an error makes the entry return 0 to C; the error is
  // raised by the CallFunc or CallPointer during which it happened.
  void* CallbackObj(std::int32_t objType, const platform::ObjectRef& objCallback, std::int32_t nParams,
                    std::int32_t nOrdinal, bool bCDECL, std::int32_t nIndex);

  // The register convention of 32-bit x86. This platform has one calling
  // convention: the value is kept and changes no call.
  bool FastCall() const { return fastCall_; }
  void SetFastCall(bool value) { fastCall_ = value; }

  // Whether the module loads / loads and exports `strFunc`; the module is
  // released again and the module kept for calls is not touched.
  static bool IsValidDll(const std::string& strDll);
  static bool IsValidMethod(const std::string& strDll, const std::string& strFunc);

  // errno right after the last call.
  int LastError() const { return lastError_; }
  // How often a module was loaded and an export looked up (for tests).
  int Loads() const { return loads_; }
  int Lookups() const { return lookups_; }

 private:
  void* Resolve(const std::string& strFunc);
  platform::Variant CallCommon(std::int32_t retType, void* address, const std::vector<CallArgument>& params);
  void* PlaceCallback(std::int32_t nIndex, std::int32_t nParams, CallbackEntry::Target target, const char* source);

  std::unique_ptr<platform::NativeLibrary> module_;
  std::string moduleName_;
  std::unordered_map<std::string, void*> exports_;  // of module_
  int lastError_ = 0;
  int loads_ = 0;
  int lookups_ = 0;
  bool fastCall_ = false;
  // The first error of a callback target while a call runs; declared before
  // the entries, which refer to it.
  std::exception_ptr callbackFailure_;
  std::array<std::unique_ptr<CallbackEntry>, kCallbackSlots> callbacks_;
};

}  // namespace initiator
