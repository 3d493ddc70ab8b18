// The runtime error of the platform: what a failing statement raises and what
// a procedure's handler catches. Numbers and Spanish texts follow the runtime
// that callers of the modules already know.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// Base of the numbers that automation servers give their own errors.
inline constexpr std::int32_t kAutomationErrorBase = static_cast<std::int32_t>(0x80040000u);

struct Error : std::runtime_error {
  Error(std::int32_t number, std::string description, std::string source = {},
        std::string helpFile = {}, std::int32_t helpContext = 0);

  std::int32_t Number;
  std::string Description;
  std::string Source;
  std::string HelpFile;
  std::int32_t HelpContext;
};

// The runtime's own text for one of its error numbers ("Error definido por la
// aplicación o el objeto" for a number it does not know).
const std::string& ErrorText(std::int32_t number);

// Inside a catch block: the runtime error that was thrown (a C++ exception
// of another kind becomes error 7 for memory, 51 otherwise).
Error CurrentError();

// Raises `number` with `description`, or the runtime's text when it is empty.
[[noreturn]] void Raise(std::int32_t number, std::string source = {}, std::string description = {});

// Raises the runtime error that stands for `err` (an errno value).
// A missing file is 53, a missing folder 76 (`missingFolder`).
[[noreturn]] void RaiseErrno(int err, std::string source = {}, bool missingFolder = false);

// Runtime number for an errno value: ENOENT 53, EACCES/EPERM/EROFS 70, EEXIST 58, ENOSPC 61, others 75.
std::int32_t ErrnoToNumber(int err);

// Well-known runtime numbers.
namespace err {
inline constexpr std::int32_t kInvalidProcedureCall = 5;
inline constexpr std::int32_t kOverflow = 6;
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kSubscriptOutOfRange = 9;
inline constexpr std::int32_t kDivisionByZero = 11;
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kErrorInLoadingDll = 48;
inline constexpr std::int32_t kInternalError = 51;
inline constexpr std::int32_t kBadFileNameOrNumber = 52;
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kDeviceIoError = 57;
inline constexpr std::int32_t kFileAlreadyExists = 58;
inline constexpr std::int32_t kDiskFull = 61;
inline constexpr std::int32_t kInputPastEndOfFile = 62;
inline constexpr std::int32_t kTooManyFiles = 67;
inline constexpr std::int32_t kPermissionDenied = 70;
inline constexpr std::int32_t kCantRenameWithDifferentDrive = 74;
inline constexpr std::int32_t kPathFileAccess = 75;
inline constexpr std::int32_t kPathNotFound = 76;
inline constexpr std::int32_t kObjectVariableNotSet = 91;
inline constexpr std::int32_t kObjectWasUnloaded = 364;
inline constexpr std::int32_t kInvalidPropertyValue = 380;
inline constexpr std::int32_t kObjectRequired = 424;
inline constexpr std::int32_t kCannotCreateObject = 429;
inline constexpr std::int32_t kMemberNotFound = 438;
inline constexpr std::int32_t kArgumentNotOptional = 449;
inline constexpr std::int32_t kWrongArgumentCount = 450;
inline constexpr std::int32_t kDuplicateKey = 457;
inline constexpr std::int32_t kInvalidPicture = 481;
inline constexpr std::int32_t kPrinterError = 482;
inline constexpr std::int32_t kInvalidUseOfNull = 94;
}  // namespace err

}  // namespace platform
