// The card readers' error handler: the standard one, which first copies the
// error into the error item the caller passed in.
#pragma once

#include <memory>
#include <string>

#include "common/error_item.h"
#include "common/handler.h"

namespace initiator {

// Runs `body`; on an error copies it into `item` (when there is one), logs
// "<procedure>:(<number>)<description>", registers it and returns false.
template <class Body>
bool CardHandler(const char* procedure, const std::shared_ptr<common::CErrorItem>& item, Body&& body) {
  try {
    body();
    return true;
  } catch (...) {
    const platform::Error error = common::CurrentError();
    if (item) {
      item->SetDescription(error.Description);
      item->SetHelpContext(std::to_string(error.HelpContext));
      item->SetHelpFile(error.HelpFile);
      item->SetNumber(error.Number);
      item->SetSource(error.Source);
    }
    common::ReportError(procedure, error);
    return false;
  }
}

}  // namespace initiator
