/*
 * Looks up the elements that a SOAP message's hrefs name and counts the text this yields against a
 * budget. The constructor takes the tree's shared id index and raises on a repeated id, so a
 * References that exists has unambiguous targets. Resolve joins Follow, which goes from href to
 * element until one has no href, with Charge, which weighs that element and adds its size to
 * spent_. The const methods change spent_ without a lock, so threads must not charge one object at
 * the same time.
 */
#include "platform/xml/references.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "platform/error.h"
#include "platform/text.h"
#include "platform/xml/tree.h"

namespace platform::xml {
namespace {

using text::EqualNoCase;

constexpr const char* kSource = "References";

std::string_view View(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// The text of a plain attribute value, without copying it.
std::string_view AttributeText(const xmlAttr* a) {
  // A value that is not exactly one text node reads as empty, the same as no href. The view points
  // into the tree and copies nothing.
  const xmlNode* text = a->children;
  if (text && text->type == XML_TEXT_NODE && text->next == nullptr) return View(text->content);
  return {};
}

// The last href of an element, as it stands.
std::string_view HrefOf(const xmlNode* n) {
  std::string_view value;
  // libxml2 keeps the prefix out of a->name, so a prefixed href matches too.
  if (n && n->type == XML_ELEMENT_NODE)
    for (const xmlAttr* a = n->properties; a; a = a->next)
      if (EqualNoCase(View(a->name), "href")) value = AttributeText(a);
  return value;
}

// A chain of references longer than this is taken for a loop.
constexpr int kMaxChain = 64;

// An id quoted in an error text: hostile answers may send anything.
std::string Quoted(std::string_view id) {
  constexpr std::size_t kShown = 64;
  std::string out = "'";
  // Control bytes become '?', so an id cannot break the line; the cast keeps bytes from 0x80 up
  // from comparing as negative.
  for (char c : id.substr(0, kShown)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return out + (id.size() > kShown ? "...'" : "'");
}

[[noreturn]] void RaiseDuplicate(std::string_view id) {
  Raise(err::kDuplicateKey, kSource,
        "La respuesta repite el identificador de referencia " + Quoted(id) + ": no se lee");
}

// "16 MiB", "64 KiB" or "70000 bytes".
std::string SizeText(std::size_t bytes) {
  // Only an exact multiple gets the larger unit: 65536 gives "64 KiB", 1536 stays "1536 bytes".
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (std::size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

[[noreturn]] void RaiseSpent(std::size_t budget) {
  Raise(err::kOutOfMemory, kSource,
        "La respuesta se expande por sus referencias a más de " + SizeText(budget) + " de texto: no se lee");
}

// The length of a text as an answer file holds it.
std::size_t FileTextLength(const char* text) {
  // "a<b" counts 1 + 4 + 1 = 6.
  std::size_t size = 0;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&': case '\r': size += 5; break;  // "&amp;", "&#13;"
      case '<': case '>': size += 4; break;    // "&lt;", "&gt;"
      default: ++size;
    }
  }
  return size;
}

// What `start` weighs (see References::Measure), the walk stopping once the
// inline size passes `limit`.
References::Weight WeightOf(const xmlNode* start, std::size_t limit) {
  References::Weight weight;
  const xmlNode* n = start;
  while (true) {
    if (n->type == XML_ELEMENT_NODE) {
      // For an element "ab" this is 2 * 2 + 5 = 9, the length of "<ab></ab>"; attributes are not
      // counted.
      weight.inlineBytes += 2 * std::strlen(reinterpret_cast<const char*>(n->name)) + 5;
    } else if (n->content && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)) {
      weight.inlineBytes += std::strlen(reinterpret_cast<const char*>(n->content));
      weight.fileText += FileTextLength(reinterpret_cast<const char*>(n->content));
    } else if (n->content) {
      weight.inlineBytes += std::strlen(reinterpret_cast<const char*>(n->content)) + 7;  // a comment's markup
    }
    // Tested after the node is added, so the result may pass `limit` by part of that node, and
    // fileText then covers only what was walked.
    if (weight.inlineBytes > limit) return weight;
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n != start && n->next == nullptr) n = n->parent;
    // Climbing back to `start` ends the walk before its next sibling is looked at, so only its own
    // subtree counts.
    if (n == start) return weight;
    n = n->next;
  }
}

}  // namespace

std::size_t References::BudgetOf(const Document& message) {
  const std::size_t length = message.state_->tree->sourceBytes;
  // Dividing first keeps the product from overflowing. 1000 bytes give 8000, raised to 65536
  // below; 100000 give 800000.
  const std::size_t expanded = length > kTextBudget / kExpansion ? kTextBudget : length * kExpansion;
  return std::clamp(expanded, kSmallMessageBudget, kTextBudget);
}

References::References(const Document& message) : References(message, BudgetOf(message)) {}

References::References(const Document& message, std::size_t budget)
    : tree_(message.state_->tree), ids_(&tree_->Ids()), budget_(budget) {
  if (!ids_->Duplicate().empty()) RaiseDuplicate(ids_->Duplicate());
}

std::size_t References::size() const { return ids_->size(); }

Node References::Find(std::string_view id) const {
  xmlNode* n = ids_->Find(id).element;
  return n ? Node(tree_, n) : Node();
}

Node References::Follow(const Node& node) const {
  const std::string_view first = HrefOf(static_cast<const xmlNode*>(node.node_));
  if (first.empty()) return node;
  std::string_view href = first;
  // At most 63 targets are looked up; an element that refers to itself uses them all and then
  // raises.
  for (int step = 1; step < kMaxChain; ++step) {
    // href is not empty here, since both the check above and the end of each turn return on an
    // empty one; front() relies on that.
    if (href.front() != '#') Raise(err::kInvalidProcedureCall);
    const detail::IdIndex::Match target = ids_->Find(href.substr(1));
    if (!target.element) Raise(err::kInvalidProcedureCall);
    // The index knows which elements carry an href: most targets are values
    // and need no second look at their attributes.
    href = target.refers ? HrefOf(target.element) : std::string_view();
    if (href.empty()) return Node(tree_, target.element);
  }
  Raise(err::kInvalidProcedureCall);
}

void References::Charge(const Node& element) const {
  const auto* n = static_cast<const xmlNode*>(element.node_);
  // The remaining budget is limit enough: a walk cut short has already passed it, so ChargeBytes
  // raises.
  if (n) ChargeBytes(WeightOf(n, left()).inlineBytes);
}

void References::ChargeBytes(std::size_t bytes) const {
  // Comparing with what is left avoids an overflowing sum and keeps spent_ within budget_, which
  // the subtraction in left() needs.
  if (bytes > left()) RaiseSpent(budget_);
  spent_ += bytes;
}

References::Weight References::Measure(const Node& node, std::size_t limit) {
  const auto* n = static_cast<const xmlNode*>(node.node_);
  return n ? WeightOf(n, limit) : Weight{};
}

Node References::Resolve(const Node& node) const {
  Node target = Follow(node);
  // An inline node comes back as itself and costs nothing; a target reached twice is charged
  // twice.
  if (target.node_ != node.node_) Charge(target);
  return target;
}

std::string Href(const Node& node) { return std::string(HrefOf(static_cast<const xmlNode*>(node.node_))); }

}  // namespace platform::xml
