// The multi-reference values of one answer message: every element under the
// Body that carries an id (whatever its name and the form of the id), keyed
// by that id without regard to letter case. Lives for one parse.
#pragma once

#include "platform/xml/references.h"

namespace initiator {

class ReferenceTable {
 public:
  // Indexes the answer's Envelope/Body. An id present twice raises 457.
  explicit ReferenceTable(const platform::xml::Document& answer);

  // What an array, an item or a value stands for: the element itself, or the
  // one its href names (raises 5 when that is missing).
  platform::xml::Node Resolve(const platform::xml::Node& node) const { return references_.Resolve(node); }

 private:
  platform::xml::References references_;
};

}  // namespace initiator
