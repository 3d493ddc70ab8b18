// The references of a SOAP 1.1 encoded message. Any value, array or array
// item may be sent as an empty element with href="#x", standing for the
// element whose id is "x" wherever that stands in the message (a `multiRef`,
// a `string`, a typed element such as `SOAP-ENC:Array`) and whatever form the
// id takes ("ID_3", "id1", "_8").
//
//   platform::xml::References refs(nodes.item(0).ownerDocument());
//   platform::xml::Node value = refs.Resolve(node);  // node itself when inline
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/xml/document.h"

namespace platform::xml {

class References {
 public:
  // What the index knows of an element that carries an id.
  struct Candidate {
    std::string_view localName;  // the element's name without prefix
    std::string_view id;
    bool bodyChild;  // a direct child of the Body (an independent element)
  };
  // Which ids a reader holds to its own stricter rules: a preferred element
  // wins over any other of the same id, and two preferred ones make a
  // Duplicate. Without a rule every element is preferred.
  using Preference = bool (*)(const Candidate&);

  // Indexes every element under the message's Envelope/Body, at any depth,
  // that carries an attribute whose local name is "id" (letter case
  // ignored); ids compare without regard to letter case. A document that is
  // no SOAP message gives an empty index.
  explicit References(const Document& message, Preference preferred = nullptr);

  // The element with this id; a null node when there is none.
  Node Find(std::string_view id) const;

  // What `node` stands for: itself when it carries no href, else the element
  // its href names, following a reference to a reference. Raises the
  // runtime's 5 when the href names no element (or the chain loops).
  Node Resolve(const Node& node) const;

  // The first id that more than one preferred element carries; empty when none.
  const std::string& Duplicate() const { return duplicate_; }
  std::size_t size() const { return byId_.size(); }

 private:
  struct NoCaseHash {
    std::size_t operator()(std::string_view s) const noexcept;
  };
  struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  std::shared_ptr<detail::Tree> tree_;  // keeps the indexed nodes (and the keys' text) alive
  struct Entry {
    void* node;
    bool preferred;
  };
  std::unordered_map<std::string_view, Entry, NoCaseHash, NoCaseEqual> byId_;
  std::string duplicate_;
};

// The value of `node`'s href attribute (local name "href", letter case
// ignored; the last one when there are several); empty when it has none.
std::string Href(const Node& node);

}  // namespace platform::xml
