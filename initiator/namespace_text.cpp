/*
 * Getter and setter share one thread_local string, so a reference from NamespaceText shows
 * whatever the same thread sets later.
 */
#include "initiator/namespace_text.h"

#include "common/xml_text.h"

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
  static const std::string text(common::kBuiltInNamespaces);
  return text;
}

}  // namespace initiator
