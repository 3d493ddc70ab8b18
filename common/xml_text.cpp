#include "common/xml_text.h"

#include "platform/text.h"

namespace common {

std::string EscapeXml(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string FieldElement(std::string_view name, std::string_view value) {
  std::string out;
  out.reserve(name.size() * 2 + value.size() + 8);
  out.append("<").append(name).append(" >").append(EscapeXml(value));
  out.append("</").append(name).append(">").append(kLineEnd);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view TrimBlanks(std::string_view text) { return platform::text::Trim(text, " "); }

}  // namespace common
