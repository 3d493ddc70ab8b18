// The multi-reference values of one answer message: the text of every Body
// `string` element whose id holds "ID_", keyed by that id without regard to
// letter case. Lives for one parse.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/xml/document.h"

namespace initiator {

class ReferenceTable {
 public:
  // Reads Envelope/Body/string of the document. A key present twice raises 457.
  explicit ReferenceTable(const platform::xml::Document& answer);

  // The value under `key`; raises 5 when there is none.
  const std::string& Item(std::string_view key) const;
  std::size_t size() const { return values_.size(); }

 private:
  void Add(std::string value, std::string_view key);
  std::unordered_map<std::string, std::string> values_;  // by upper-cased key
};

}  // namespace initiator
