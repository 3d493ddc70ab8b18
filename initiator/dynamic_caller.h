// Calls a function of a native library that the module does not link: an
// export of a module named by its path, found by name at run time, with a
// list of plain arguments, through libffi. No code is generated and no memory
// is made writable and executable.
//
// Errors are raised at the automation base plus an offset; the class has no
// handler of its own, so they reach its caller.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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

// Offsets of the caller's errors above the automation base.
enum CallerError : std::int32_t {
  kDllFailedLoad = 0,
  kFunctionNotFound = 1,
  kUnknownReturnType = 5,
};

class cCallFunc2 {
 public:
  cCallFunc2() = default;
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

  void* module_ = nullptr;
  std::string moduleName_;
  std::unordered_map<std::string, void*> exports_;  // of module_
  int lastError_ = 0;
  int loads_ = 0;
  int lookups_ = 0;
};

}  // namespace initiator
