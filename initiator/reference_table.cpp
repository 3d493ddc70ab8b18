#include "initiator/reference_table.h"

#include "common/xml_text.h"
#include "platform/error.h"

namespace initiator {

// The keyed Collection of the runtime compares keys one by one; an answer of
// 10,000 prescriptions carries 60,000 references, so the keys are hashed here
// with the same rules (case ignored, 457 on a duplicate, 5 on a miss).
ReferenceTable::ReferenceTable(const platform::xml::Document& answer) {
  for (platform::xml::Node envelope : answer.childNodes()) {
    if (common::UpperCase(envelope.baseName()) != "ENVELOPE") continue;
    for (platform::xml::Node body : envelope.childNodes()) {
      if (common::UpperCase(body.baseName()) != "BODY") continue;
      const platform::xml::NodeList elements = body.childNodes();
      values_.reserve(values_.size() + elements.length());
      for (platform::xml::Node element : elements) {
        if (common::UpperCase(element.baseName()) != "STRING") continue;
        for (platform::xml::Node attribute : element.attributes()) {
          if (common::UpperCase(attribute.baseName()) != "ID") continue;
          std::string key = attribute.nodeValue();
          if (key.find("ID_") != std::string::npos) Add(element.nodeTypedValue(), key);
        }
      }
    }
  }
}

void ReferenceTable::Add(std::string value, std::string_view key) {
  if (!values_.emplace(common::UpperCase(key), std::move(value)).second) platform::Raise(platform::err::kDuplicateKey);
}

const std::string& ReferenceTable::Item(std::string_view key) const {
  auto it = values_.find(common::UpperCase(key));
  if (it == values_.end()) platform::Raise(platform::err::kInvalidProcedureCall);
  return it->second;
}

}  // namespace initiator
