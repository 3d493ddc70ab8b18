// Internals of the references: the ids of one SOAP message's Body, indexed
// once per parsed document and shared by every reader of it (the SOAP
// client's and the answer classes').
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml::detail {

// An id and the element that carries it.
struct IdRef {
  std::string_view id;  // the attribute's text, in the tree
  xmlNode* element;
};

// Where an element stands for the index: only elements under a SOAP
// Envelope's Body carry reference ids. The parser's walk and Collect below
// share this rule.
enum class IdRegion { Document, Envelope, Body, Elsewhere };
// The region of the children of `element`, which stands in `region`.
IdRegion RegionBelow(IdRegion region, const xmlNode* element);
// Appends the ids `element` carries (attributes whose local name is "id",
// letter case ignored).
void AddIds(xmlNode* element, std::vector<IdRef>& found);

class IdIndex {
 public:
  // Every element under Envelope/Body, at any depth, in document order.
  static std::vector<IdRef> Collect(xmlDocPtr doc);

  explicit IdIndex(const std::vector<IdRef>& found);

  // The element whose id is exactly `id`; nullptr when none.
  xmlNode* Find(std::string_view id) const;
  // The first id present twice, letter case aside; empty when none.
  const std::string& Duplicate() const { return duplicate_; }
  std::size_t size() const { return count_; }

 private:
  // Open addressing over a power-of-two table; the hash of the folded id is
  // kept beside it so that a probe rarely reads the id itself.
  struct Slot {
    std::uint64_t hash = 0;
    const char* id = nullptr;
    std::uint32_t length = 0;
    xmlNode* node = nullptr;
  };
  const Slot* Probe(std::string_view id, std::uint64_t hash) const;

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  std::string duplicate_;
};

}  // namespace platform::xml::detail
