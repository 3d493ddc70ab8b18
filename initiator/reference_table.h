// The multi-reference values of one answer message: every element under the
// Body that carries an id (whatever its name and the form of the id), keyed
// by that id without regard to letter case. Lives for one parse.
#pragma once

#include <string>
#include <string_view>

#include "platform/xml/references.h"

namespace initiator {

class ReferenceTable {
 public:
  // Indexes the answer's Envelope/Body. An id present twice raises 457.
  explicit ReferenceTable(const platform::xml::Document& answer);

  // The text of the element under `key`; raises 5 when there is none.
  std::string Item(std::string_view key) const;
  // What an array, an item or a value stands for: the element itself, or the
  // one its href names (raises 5 when that is missing).
  platform::xml::Node Resolve(const platform::xml::Node& node) const { return references_.Resolve(node); }
  std::size_t size() const { return references_.size(); }

 private:
  platform::xml::References references_;
};

}  // namespace initiator
