/*
 * Gathers the ids of the elements below a SOAP Body and answers lookups by exact id. Collect walks
 * the tree and hands each element to FoundIds::Add, which copies the id texts and hashes them; the
 * constructor then builds the probe table that Find reads. Building and finding must agree on the
 * folded hash, the slot layout and the step of one slot. Entries point into the tree, so the tree
 * must outlive the index.
 */
#include "platform/xml/id_index.h"

#include <bit>

#include "platform/text.h"

namespace platform::xml::detail {
namespace {

using text::EqualNoCase;
using text::FoldAscii;

std::string_view View(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// Only the local name counts: "soap:Body" and "Body" both match, whatever their namespace.
bool IsElementNamed(const xmlNode* n, std::string_view name) {
  return n->type == XML_ELEMENT_NODE && EqualNoCase(View(n->name), name);
}

// The text of a plain attribute value, without copying it.
std::string_view AttributeText(const xmlAttr* a) {
  // An empty value, or one split into several nodes, gives an empty view.
  const xmlNode* text = a->children;
  if (text && text->type == XML_TEXT_NODE && text->next == nullptr) return View(text->content);
  return {};
}

// FNV-1a over the id with ASCII letters folded, so that ids differing only
// in case meet in one probe sequence.
std::uint64_t FoldedHash(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into the upper bits
  // of the hash.
  for (char c : s) h = (h ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
  return h;
}

}  // namespace

IdRegion RegionBelow(IdRegion region, const xmlNode* element) {
  switch (region) {
    case IdRegion::Document: return IsElementNamed(element, "Envelope") ? IdRegion::Envelope : IdRegion::Elsewhere;
    case IdRegion::Envelope: return IsElementNamed(element, "Body") ? IdRegion::Body : IdRegion::Elsewhere;
    // Body and Elsewhere pass down unchanged, so an Envelope nested in some other element opens no
    // new region.
    default: return region;
  }
}

void FoundIds::Add(xmlNode* element) {
  const std::size_t first = entries.size();
  bool refers = false;
  for (const xmlAttr* a = element->properties; a; a = a->next) {
    const std::string_view name = View(a->name);
    if (EqualNoCase(name, "href")) refers = true;
    if (!EqualNoCase(name, "id")) continue;
    const std::string_view id = AttributeText(a);
    // Offsets stay valid when `text` grows and moves, where views would not. Ids "a1" and "b22"
    // get offsets 0 and 2.
    entries.push_back({FoldedHash(id), static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(id.size()),
                       element, false});
    text.append(id);
  }
  // An href may follow the id among the attributes, so the flag is set once all of them have been
  // seen.
  for (std::size_t i = first; i < entries.size(); ++i) entries[i].refers = refers;
}

FoundIds IdIndex::Collect(xmlDocPtr doc) {
  FoundIds found;
  for (xmlNode* envelope = doc->children; envelope; envelope = envelope->next) {
    if (RegionBelow(IdRegion::Document, envelope) != IdRegion::Envelope) continue;
    for (xmlNode* body = envelope->children; body; body = body->next) {
      if (RegionBelow(IdRegion::Envelope, body) != IdRegion::Body) continue;
      // Every element below the Body, depth first, without recursion.
      xmlNode* n = body->children;
      // The climb stops at `body`, which ends the loop before the walk can stray into the Body's
      // siblings.
      while (n && n != body) {
        if (n->type == XML_ELEMENT_NODE) {
          found.Add(n);
          if (n->children) {
            n = n->children;
            continue;
          }
        }
        while (n != body && n->next == nullptr) n = n->parent;
        if (n != body) n = n->next;
      }
    }
  }
  return found;
}

IdIndex::IdIndex(FoundIds found) : found_(std::move(found)) {
  // At least twice as many slots as entries, so a free slot remains to end each probe: 3 entries
  // give 8 slots, none gives 2.
  slots_.resize(std::bit_ceil(found_.entries.size() * 2 + 2));
  mask_ = slots_.size() - 1;
  for (std::size_t i = 0; i < found_.entries.size(); ++i) {
    const FoundIds::Entry& f = found_.entries[i];
    const std::string_view id = found_.Id(f);
    std::size_t at = f.hash & mask_;
    for (; slots_[at]; at = (at + 1) & mask_) {
      if (!SameTag(slots_[at], f.hash)) continue;
      // The low half of a slot holds the entry number plus one, which leaves zero to mean free.
      const FoundIds::Entry& s = found_.entries[(slots_[at] & 0xffffffffu) - 1];
      if (s.hash == f.hash && EqualNoCase(found_.Id(s), id)) break;
    }
    // The probe stopped at an equal id: the earlier element keeps the slot, and count_ leaves the
    // repeat out.
    if (slots_[at]) {
      if (duplicate_.empty()) duplicate_ = std::string(id);
      continue;
    }
    slots_[at] = SlotOf(f.hash, i);
    ++count_;
  }
}

// Looking up "a1" when "A1" is indexed follows the same probe sequence, meets that entry and gives
// a null element.
IdIndex::Match IdIndex::Find(std::string_view id) const {
  const std::uint64_t hash = FoldedHash(id);
  for (std::size_t at = hash & mask_; slots_[at]; at = (at + 1) & mask_) {
    if (!SameTag(slots_[at], hash)) continue;
    const FoundIds::Entry& s = found_.entries[(slots_[at] & 0xffffffffu) - 1];
    if (s.hash != hash || s.length != id.size()) continue;
    const std::string_view candidate = found_.Id(s);
    // A probe sequence holds at most one id per id letter case aside (the
    // others were refused as duplicates): the exact one, or one that differs
    // in case and so names nothing.
    if (candidate == id) return {s.element, s.refers};
    if (EqualNoCase(candidate, id)) return {};
  }
  return {};
}

}  // namespace platform::xml::detail
