/*
 * Builds one-element XML lines and leaves escaping, case and trimming to platform::text.
 */
#include "common/xml_text.h"

#include "platform/text.h"

namespace common {

std::string FieldElement(std::string_view name, std::string_view value) {
  std::string out;
  // The 8 counts the brackets, slash, blank and CR LF; escaping may still lengthen the value.
  out.reserve(name.size() * 2 + value.size() + 8);
  out.append("<").append(name).append(" >").append(EscapeXml(value));
  out.append("</").append(name).append(">").append(kLineEnd);
  return out;
}

std::string UpperCase(std::string_view text) { return platform::text::UpperAscii(text); }

std::string_view TrimBlanks(std::string_view text) { return platform::text::Trim(text, " "); }

}  // namespace common
