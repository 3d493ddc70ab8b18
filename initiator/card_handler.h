// The card readers' error handler: the standard one, which also copies the
// error into the error item the caller passed in.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "common/error_item.h"
#include "common/handler.h"

namespace initiator {

// Runs `body`; on an error logs "<procedure>:(<number>)<description>",
// registers it, copies it into `item` (when there is one) and returns false.
template <class Body>
bool CardHandler(const char* procedure, const std::shared_ptr<common::CErrorItem>& item, Body&& body) {
  return common::StandardHandler(procedure, std::forward<Body>(body), [&item](const platform::Error& error) {
    if (!item) return;
    item->SetDescription(error.Description);
    item->SetHelpContext(std::to_string(error.HelpContext));
    item->SetHelpFile(error.HelpFile);
    item->SetNumber(error.Number);
    item->SetSource(error.Source);
  });
}

}  // namespace initiator
