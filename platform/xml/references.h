// The references of a SOAP 1.1 encoded message. Any value, array or array
// item may be sent as an empty element with href="#x", standing for the
// element whose id is "x" wherever that stands in the message (a `multiRef`,
// a `string`, a typed element such as `SOAP-ENC:Array`) and whatever form the
// id takes ("ID_3", "id1", "_8").
//
//   platform::xml::References refs(nodes.item(0).ownerDocument());
//   platform::xml::Node value = refs.Resolve(node);  // node itself when inline
//
// One rule for every reader, so that no answer reads two ways:
// - an id names one element: two elements with the same id, or with ids that
//   differ only in letter case, refuse the whole message (457);
// - an href is "#" followed by the id exactly, letter case included;
// - what references yield is bounded: each reference followed costs the size
//   its element would take written inline, and the total may pass neither
//   eight times the message's own length (64 KiB for any message) nor the
//   bound an answer has on the wire (kTextBudget). A small message whose
//   references fan out is refused (7) before it is copied; a reader that
//   walks one part many times weighs every walk before it starts (Charge of
//   a number of bytes, with Measure).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xml/document.h"

namespace platform::xml {

namespace detail {
class IdIndex;
}  // namespace detail

class References {
 public:
  // As much as one answer may hold on the wire: 16 MiB.
  static constexpr std::size_t kTextBudget = std::size_t{16} << 20;
  // What a message may yield for each byte of its own text...
  static constexpr std::size_t kExpansion = 8;
  // ...and what any message may yield however short it is.
  static constexpr std::size_t kSmallMessageBudget = std::size_t{64} << 10;
  // The budget of a message: kExpansion times the length of the text it was
  // parsed from, at least kSmallMessageBudget, at most kTextBudget.
  static std::size_t BudgetOf(const Document& message);

  // Indexes every element under the message's Envelope/Body, at any depth,
  // that carries an attribute whose local name is "id" (letter case
  // ignored); the index is built once per document and shared by every
  // References on it. Raises 457 when an id is present twice. A document
  // that is no SOAP message gives an empty index. Without a budget, the
  // message's own (BudgetOf).
  explicit References(const Document& message);
  References(const Document& message, std::size_t budget);

  // The element with exactly this id; a null node when there is none.
  Node Find(std::string_view id) const;

  // What `node` stands for: itself when it carries no href, else the element
  // its href names, following a reference to a reference, charged to the
  // budget. Raises 5 when the href names no element (or the chain loops),
  // 7 when the budget is spent.
  Node Resolve(const Node& node) const;

  // Resolve in two steps, for a reader that handles a missing target apart
  // from a spent budget: Follow raises only 5 and charges nothing, Charge
  // then counts the element taken (raises 7 beyond the budget).
  Node Follow(const Node& node) const;
  void Charge(const Node& element) const;
  // Charges `bytes` for work a reader is about to do (raises 7 beyond the
  // budget, charging nothing).
  void ChargeBytes(std::size_t bytes) const;

  // What a node weighs: `inlineBytes`, the size it takes written inline
  // (element names counted twice and five bytes of markup each, text as it
  // stands: a lower bound of its wire size); `fileText`, the length of its
  // text as an answer file holds it ("&", "<", ">" and CR written as
  // references). The walk stops once `inlineBytes` passes `limit`.
  struct Weight {
    std::size_t inlineBytes = 0;
    std::size_t fileText = 0;
  };
  static Weight Measure(const Node& node, std::size_t limit);

  std::size_t size() const;
  std::size_t budget() const { return budget_; }
  // What the references followed so far have yielded.
  std::size_t spent() const { return spent_; }
  std::size_t left() const { return budget_ - spent_; }

 private:
  std::shared_ptr<detail::Tree> tree_;  // keeps the indexed nodes alive
  const detail::IdIndex* ids_;          // the tree's own index, built once per document
  std::size_t budget_;
  mutable std::size_t spent_ = 0;
};

// The value of `node`'s href attribute (local name "href", letter case
// ignored; the last one when there are several); empty when it has none.
std::string Href(const Node& node);

}  // namespace platform::xml
