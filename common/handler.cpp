#include "common/handler.h"

#include <new>
#include <string>

#include "common/error_list.h"
#include "common/log.h"

namespace common {

platform::Error CurrentError() {
  try {
    throw;
  } catch (const platform::Error& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return platform::Error(platform::err::kOutOfMemory, platform::ErrorText(platform::err::kOutOfMemory));
  } catch (const std::exception& e) {
    return platform::Error(platform::err::kInternalError, platform::ErrorText(platform::err::kInternalError) + ": " + e.what());
  } catch (...) {
    return platform::Error(platform::err::kInternalError, platform::ErrorText(platform::err::kInternalError));
  }
}

void ReportError(std::string_view procedure, const platform::Error& error, bool registerIt) {
  objLog().Writeln(std::string(procedure) + ":(" + std::to_string(error.Number) + ")" + error.Description);
  if (registerIt) RegisterError(error);
}

}  // namespace common
