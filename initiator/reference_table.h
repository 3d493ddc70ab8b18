// The multi-reference values of one answer message: every element under the
// Body that carries an id (whatever its name and the form of the id). Lives
// for one parse.
#pragma once

#include "platform/xml/references.h"

namespace initiator {

class ReferenceTable {
 public:
  // Indexes the answer's Envelope/Body. An id present twice (letter case
  // aside) raises 457.
  explicit ReferenceTable(const platform::xml::Document& answer) : references_(answer) {}

  // What an array, an item or a value stands for: the element itself, or the
  // one its href names. Follow raises 5 when that is missing and charges
  // nothing; Charge counts what was taken against the answer's budget and
  // raises 7 once the references have yielded more than an answer may hold.
  platform::xml::Node Follow(const platform::xml::Node& node) const { return references_.Follow(node); }
  void Charge(const platform::xml::Node& element) const { references_.Charge(element); }

 private:
  platform::xml::References references_;
};

}  // namespace initiator
