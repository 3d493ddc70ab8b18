// The runtime error number a call raises: the one check most suites make.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace testsupport {

// The number of the platform error `call` raises, 0 when it raises none; its
// description into `description` when given.
template <class F>
std::int32_t ErrorOf(F&& call, std::string* description = nullptr) {
  try {
    call();
  } catch (const platform::Error& e) {
    if (description) *description = e.Description;
    return e.Number;
  }
  return 0;
}

}  // namespace testsupport
