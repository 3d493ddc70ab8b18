// The XML the dispensing classes write, beyond the common text routines: the
// root element with the thread's namespaces, and the generated text checked by
// parsing it before anything is saved or sent.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/xml_text.h"
#include "platform/xml/document.h"

namespace dispensing {

// "<name ", the thread's namespace declarations, "> " (no line end).
std::string RootStartTag(std::string_view name);

// Parses a text the module generated; error 32003 with `source` when it does
// not parse (a malformed namespace text, or a value that cannot stand in XML:
// invalid UTF-8 or a control character).
platform::xml::Document ParseGenerated(std::string_view text, std::string source);

// The ToXMLFile of the request and answer classes, under the standard handler
// of "<className>.ToXMLFile": the text `generate` gives, parsed as above and
// saved as `file` (owner-only), then the line "<className>.ToXML:Generando
// archivo <file> con <content>". False when any step failed.
bool SaveGeneratedFile(const std::string& className, const std::string& file, std::string_view content,
                       const std::function<std::string()>& generate);

}  // namespace dispensing
