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
// registers it, copies it into `item` (when there is one) as the thread's
// error list has it and returns false.
template <class Body>
bool CardHandler(const char* procedure, const std::shared_ptr<common::CErrorItem>& item, Body&& body) {
  return common::StandardHandler(procedure, std::forward<Body>(body), [&item](const platform::Error& error) {
    if (item) item->CopyFrom(error);
  });
}

}  // namespace initiator
