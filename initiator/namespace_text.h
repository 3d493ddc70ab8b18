// The namespace declarations this module writes into the root element of a
// query request. They belong to the thread: empty until a query on the
// thread first connects, then the configured or built-in declarations.
#pragma once

#include <string>

namespace initiator {

const std::string& NamespaceText();
void SetNamespaceText(std::string text);

// The common built-in declarations (common::kBuiltInNamespaces).
const std::string& BuiltInNamespaces();

}  // namespace initiator
