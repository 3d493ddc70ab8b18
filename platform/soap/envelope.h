// SOAP 1.1 messages: the request envelope of an operation and the reading of
// its answer.
#pragma once

#include <optional>
#include <string>

#include "platform/soap/description.h"
#include "platform/xml/document.h"

namespace platform::soap::detail {

// The request envelope: `arguments` become the content of the first input part.
std::string BuildRequest(const Operation& op, const xml::NodeList& arguments);

// Reads an answer: the children of its result element, or nullopt when there
// is none. A fault raises kFault after filling `detail`; an answer that is no
// SOAP message raises kBadAnswer (or kHttpStatus when the status was an error).
std::optional<xml::NodeList> ReadAnswer(const Operation& op, long status, const std::string& body,
                                        std::string& detail);

}  // namespace platform::soap::detail
