// The text form of the XML both modules write and the small text routines
// their readers share: escaped values, one element per line ending in CR LF.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace common {

inline constexpr std::string_view kLineEnd = "\r\n";

// The namespace declarations a root element carries when the settings give
// none: xmlns:xsi, xmlns:SOAP-ENC and xmlns:xsd, each followed by one blank.
inline constexpr std::string_view kBuiltInNamespaces =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ";

// "&", "<" and ">" as entity references; everything else as it stands.
using platform::text::EscapeXml;

// "<name >", the escaped value, "</name>" and a line end.
std::string FieldElement(std::string_view name, std::string_view value);

// ASCII upper case, for comparing element names.
std::string UpperCase(std::string_view text);

// The text without leading and trailing blanks (blanks only, as the runtime's Trim).
std::string_view TrimBlanks(std::string_view text);

// "True" or "False", as the runtime writes a Boolean.
inline const char* BooleanText(bool value) { return value ? "True" : "False"; }

}  // namespace common
