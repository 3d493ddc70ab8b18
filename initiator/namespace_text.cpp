#include "initiator/namespace_text.h"

namespace initiator {
namespace {
std::string& Current() {
  thread_local std::string text;
  return text;
}
}  // namespace

const std::string& NamespaceText() { return Current(); }
void SetNamespaceText(std::string text) { Current() = std::move(text); }

const std::string& BuiltInNamespaces() {
  static const std::string text =
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ";
  return text;
}

}  // namespace initiator
