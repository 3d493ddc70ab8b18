// The text form of the XML the dispensing classes write: escaped values, one
// element per line ending in CR LF, and the generated text checked by parsing
// it before anything is saved or sent.
#pragma once

#include <string>
#include <string_view>

#include "platform/xml/document.h"

namespace dispensing {

inline constexpr std::string_view kLineEnd = "\r\n";

// "&", "<" and ">" as entity references; everything else as it stands.
std::string EscapeXml(std::string_view value);

// "<name >", the escaped value, "</name>" and a line end.
std::string FieldElement(std::string_view name, std::string_view value);

// "<name ", the thread's namespace declarations, "> " (no line end).
std::string RootStartTag(std::string_view name);

// The value without leading and trailing blanks (only blanks, as the runtime's Trim).
std::string_view TrimBlanks(std::string_view text);

// ASCII upper case, for comparing element names.
std::string UpperCase(std::string_view text);

// Parses a text the module generated; error 32003 with `source` when it does
// not parse (a malformed namespace text, or a value that cannot stand in XML:
// invalid UTF-8 or a control character).
platform::xml::Document ParseGenerated(std::string_view text, std::string source);

}  // namespace dispensing
