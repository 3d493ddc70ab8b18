// The standard error handler every procedure of the modules uses, and its
// variants. No error crosses a public boundary: a handled procedure logs
// "<Class.Procedure>:(<number>)<description>", registers the error, runs its
// own clean-up and returns its failure value.
#pragma once

#include <functional>
#include <string_view>

#include "platform/error.h"

namespace common {

using platform::CurrentError;

using Cleanup = std::function<void(const platform::Error&)>;

// Logs the line for `procedure` and, unless `registerIt` is false, registers the error.
void ReportError(std::string_view procedure, const platform::Error& error, bool registerIt = true);

// Runs `body` under the standard handler; false when it failed.
template <class Body>
bool StandardHandler(std::string_view procedure, Body&& body, const Cleanup& cleanup = {}) {
  try {
    body();
    return true;
  } catch (...) {
    platform::Error error = CurrentError();
    ReportError(procedure, error);
    if (cleanup) cleanup(error);
    return false;
  }
}

// The same without registration (the error reaches the message log only).
template <class Body>
bool LogOnlyHandler(std::string_view procedure, Body&& body, const Cleanup& cleanup = {}) {
  try {
    body();
    return true;
  } catch (...) {
    platform::Error error = CurrentError();
    ReportError(procedure, error, false);
    if (cleanup) cleanup(error);
    return false;
  }
}

// "Ignore and continue": one statement whose failure is skipped.
template <class Statement>
void IgnoreErrors(Statement&& statement) {
  try {
    statement();
  } catch (...) {
  }
}

}  // namespace common
