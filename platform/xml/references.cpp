#include "platform/xml/references.h"

#include <libxml/tree.h>

#include <functional>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"
#include "platform/xml/tree.h"

namespace platform::xml {
namespace {

using text::EqualNoCase;
using text::FoldAscii;

std::string_view View(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// The text of a plain attribute value, without copying it.
std::string_view AttributeText(const xmlAttr* a) {
  const xmlNode* text = a->children;
  if (text && text->type == XML_TEXT_NODE && text->next == nullptr) return View(text->content);
  return {};
}

bool IsElementNamed(const xmlNode* n, std::string_view name) {
  return n->type == XML_ELEMENT_NODE && EqualNoCase(View(n->name), name);
}

// A chain of references longer than this is taken for a loop.
constexpr int kMaxChain = 64;

}  // namespace

std::size_t References::NoCaseHash::operator()(std::string_view s) const noexcept {
  // Ids are short: fold them into a small buffer and use the library's hash.
  char folded[64];
  if (s.size() > sizeof folded) {
    std::string longer(s);
    for (char& c : longer) c = FoldAscii(c);
    return std::hash<std::string>()(longer);
  }
  for (std::size_t i = 0; i < s.size(); ++i) folded[i] = FoldAscii(s[i]);
  return std::hash<std::string_view>()(std::string_view(folded, s.size()));
}

bool References::NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return EqualNoCase(a, b);
}

References::References(const Document& message, Preference preferred) : tree_(message.state_->tree) {
  struct Found {
    std::string_view id;
    xmlNode* node;
    bool preferred;
  };
  std::vector<Found> found;
  for (xmlNode* envelope = tree_->doc->children; envelope; envelope = envelope->next) {
    if (!IsElementNamed(envelope, "Envelope")) continue;
    for (xmlNode* body = envelope->children; body; body = body->next) {
      if (!IsElementNamed(body, "Body")) continue;
      // Every element below the Body, depth first, without recursion.
      xmlNode* n = body->children;
      while (n && n != body) {
        if (n->type == XML_ELEMENT_NODE) {
          for (const xmlAttr* a = n->properties; a; a = a->next) {
            if (!EqualNoCase(View(a->name), "id")) continue;
            const std::string_view id = AttributeText(a);
            found.push_back({id, n, !preferred || preferred({View(n->name), id, n->parent == body})});
          }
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
  byId_.reserve(found.size());
  for (const Found& f : found) {
    auto [it, added] = byId_.try_emplace(f.id, Entry{f.node, f.preferred});
    if (added || !f.preferred) continue;
    if (!it->second.preferred) it->second = Entry{f.node, true};
    else if (duplicate_.empty()) duplicate_ = std::string(f.id);
  }
}

Node References::Find(std::string_view id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? Node() : Node(tree_, it->second.node);
}

Node References::Resolve(const Node& node) const {
  Node current = node;
  for (int step = 0; step < kMaxChain; ++step) {
    std::string key = Href(current);
    if (key.empty()) return current;
    std::erase(key, '#');
    Node target = Find(key);
    if (!target) Raise(err::kInvalidProcedureCall);
    current = target;
  }
  Raise(err::kInvalidProcedureCall);
}

std::string Href(const Node& node) {
  const auto* n = static_cast<const xmlNode*>(node.node_);
  if (!n || n->type != XML_ELEMENT_NODE) return {};
  std::string_view value;
  for (const xmlAttr* a = n->properties; a; a = a->next)
    if (EqualNoCase(View(a->name), "href")) value = AttributeText(a);
  return std::string(value);
}

}  // namespace platform::xml
