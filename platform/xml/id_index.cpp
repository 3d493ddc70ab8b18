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

bool IsElementNamed(const xmlNode* n, std::string_view name) {
  return n->type == XML_ELEMENT_NODE && EqualNoCase(View(n->name), name);
}

// The text of a plain attribute value, without copying it.
std::string_view AttributeText(const xmlAttr* a) {
  const xmlNode* text = a->children;
  if (text && text->type == XML_TEXT_NODE && text->next == nullptr) return View(text->content);
  return {};
}

// FNV-1a over the id with ASCII letters folded, so that ids differing only
// in case meet in one probe sequence.
std::uint64_t FoldedHash(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
  return h;
}

}  // namespace

IdRegion RegionBelow(IdRegion region, const xmlNode* element) {
  switch (region) {
    case IdRegion::Document: return IsElementNamed(element, "Envelope") ? IdRegion::Envelope : IdRegion::Elsewhere;
    case IdRegion::Envelope: return IsElementNamed(element, "Body") ? IdRegion::Body : IdRegion::Elsewhere;
    default: return region;
  }
}

void AddIds(xmlNode* element, std::vector<IdRef>& found) {
  for (const xmlAttr* a = element->properties; a; a = a->next)
    if (EqualNoCase(View(a->name), "id")) found.push_back({AttributeText(a), element});
}

std::vector<IdRef> IdIndex::Collect(xmlDocPtr doc) {
  std::vector<IdRef> found;
  for (xmlNode* envelope = doc->children; envelope; envelope = envelope->next) {
    if (RegionBelow(IdRegion::Document, envelope) != IdRegion::Envelope) continue;
    for (xmlNode* body = envelope->children; body; body = body->next) {
      if (RegionBelow(IdRegion::Envelope, body) != IdRegion::Body) continue;
      // Every element below the Body, depth first, without recursion.
      xmlNode* n = body->children;
      while (n && n != body) {
        if (n->type == XML_ELEMENT_NODE) {
          AddIds(n, found);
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

IdIndex::IdIndex(const std::vector<IdRef>& found) {
  slots_.resize(std::bit_ceil(found.size() * 2 + 2));
  mask_ = slots_.size() - 1;
  for (const IdRef& f : found) {
    const std::uint64_t hash = FoldedHash(f.id);
    std::size_t at = hash & mask_;
    for (; slots_[at].node; at = (at + 1) & mask_) {
      const Slot& s = slots_[at];
      if (s.hash == hash && EqualNoCase(std::string_view(s.id, s.length), f.id)) break;
    }
    if (slots_[at].node) {
      if (duplicate_.empty()) duplicate_ = std::string(f.id);
      continue;
    }
    slots_[at] = {hash, f.id.data(), static_cast<std::uint32_t>(f.id.size()), f.element};
    ++count_;
  }
}

const IdIndex::Slot* IdIndex::Probe(std::string_view id, std::uint64_t hash) const {
  for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
    const Slot& s = slots_[at];
    if (!s.node) return nullptr;
    if (s.hash == hash && s.length == id.size() && EqualNoCase(std::string_view(s.id, s.length), id)) return &s;
  }
}

xmlNode* IdIndex::Find(std::string_view id) const {
  const Slot* s = Probe(id, FoldedHash(id));
  return s && std::string_view(s->id, s->length) == id ? s->node : nullptr;
}

}  // namespace platform::xml::detail
