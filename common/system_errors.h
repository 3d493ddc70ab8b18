// The errors the modules raise, with their fixed Spanish texts.
#pragma once

#include <cstdint>
#include <string>

namespace common {

enum SystemError : std::int32_t {
  kErrNoAnswer = 32000,
  kErrIniNotLoaded = 32001,
  kErrRequiredFields = 32002,
  kErrBadXml = 32003,
  kErrBadDate = 32004,
  kErrInterfaceDisabled = 32005,
  kErrNoPrescriptionId = 32006,
  kErrCannotExportRequest = 32007,
  kErrCannotExportAnswer = 32008,
  kErrCannotLoadXml = 32009,
  kErrCannotConnect = 32010,
  kErrBadDefaultKey = 32011,
  kErrForcedInternalAnswer = 32013,
  kErrNothingToDispense = 32014,  // "blank arguments" in the Initiator module
  kErrArgumentXml = 32015,
  kErrIniMissing = 32016,
  kErrCardTimeout = 32018,
  kErrExecutorMissing = 53,
};

// The text of one of the errors above, as this module words it.
const std::string& SystemErrorText(std::int32_t number);

// Raises one of the errors above with its text and `source`.
[[noreturn]] void RaiseSystemError(std::int32_t number, std::string source);

}  // namespace common
