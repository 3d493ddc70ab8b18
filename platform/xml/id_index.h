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

// Where an element stands for the index: only elements under a SOAP
// Envelope's Body carry reference ids. The parser's walk and Collect below
// share this rule.
enum class IdRegion { Document, Envelope, Body, Elsewhere };
// The region of the children of `element`, which stands in `region`.
IdRegion RegionBelow(IdRegion region, const xmlNode* element);

// The ids found in a message, in document order. Each id's text is copied
// once into one buffer, so that the index compares ids without reaching
// back into the tree, and its hash is taken while the attribute is at hand.
struct FoundIds {
  struct Entry {
    std::uint64_t hash;  // of the id with ASCII letters folded
    std::uint32_t offset, length;  // of the id in `text`
    xmlNode* element;
    bool refers;  // the element carries an href too
  };
  std::vector<Entry> entries;
  std::string text;

  // Appends the ids `element` carries (attributes whose local name is "id",
  // letter case ignored).
  void Add(xmlNode* element);
  std::string_view Id(const Entry& e) const { return std::string_view(text).substr(e.offset, e.length); }
};

class IdIndex {
 public:
  // Every element under Envelope/Body, at any depth, in document order.
  static FoundIds Collect(xmlDocPtr doc);

  explicit IdIndex(FoundIds found);

  // The element whose id is exactly `id`, and whether it carries an href
  // itself; a null element when none.
  struct Match {
    xmlNode* element = nullptr;
    bool refers = false;
  };
  Match Find(std::string_view id) const;
  // The first id present twice, letter case aside; empty when none.
  const std::string& Duplicate() const { return duplicate_; }
  std::size_t size() const { return count_; }

 private:
  // Open addressing over a power-of-two table of entry numbers; the upper
  // half of each slot keeps the top of the entry's hash, so that a probe
  // rarely reads the entry itself. Zero marks a free slot.
  static std::uint64_t SlotOf(std::uint64_t hash, std::size_t entry) {
    return (hash & 0xffffffff00000000ull) | (entry + 1);
  }
  static bool SameTag(std::uint64_t slot, std::uint64_t hash) { return (slot ^ hash) >> 32 == 0; }

  FoundIds found_;
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  std::string duplicate_;
};

}  // namespace platform::xml::detail
