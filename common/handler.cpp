/*
 * Logs the failure before registering it, so the line has been attempted by the time RegisterError
 * runs.
 */
#include "common/handler.h"

#include <string>

#include "common/error_list.h"
#include "common/log.h"

namespace common {

void ReportError(std::string_view procedure, const platform::Error& error, bool registerIt) {
  objLog().Writeln(std::string(procedure) + ":(" + std::to_string(error.Number) + ")" + error.Description);
  if (registerIt) RegisterError(error);
}

}  // namespace common
