// The XML document object of the platform: parse, load, save and walk XML.
//
// A thin layer over libxml2 with the defaults the modules rely on:
// - whitespace-only text between elements is dropped when a text or file is
//   parsed, so the children of a data element are elements only;
// - no network access, no DTD loading, no entity declarations: a text that
//   declares entities (external entities, expansion bombs) is refused as
//   malformed;
// - a malformed text or a missing file makes loadXML/Load return false, not
//   raise.
//
// Documents, nodes and node lists are handles. Copying a Document shares the
// same document; a Node or NodeList keeps the parsed tree alive for as long as
// anyone holds it, even after its Document handle is gone or reloaded.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml {

namespace detail {
struct Tree;
struct DocumentState;
}  // namespace detail

class Node;
class NodeList;
class References;

enum class NodeType { Element = 1, Attribute = 2, Text = 3, CData = 4, ProcessingInstruction = 7, Comment = 8, Document = 9, Other = 0 };

class Document {
 public:
  // A new, empty document.
  Document();

  // Parses `text`; false (and the document emptied) when it is not well formed.
  bool loadXML(std::string_view text);
  // Reads the file at `path`; false when it is missing, unreadable or not well formed.
  bool Load(const std::string& path);
  // Writes the document to `path` as UTF-8, replacing any file there. The file
  // is written under a temporary name, readable by its owner only, and renamed
  // into place. Raises platform::Error (the runtime number of the failure).
  void Save(const std::string& path) const;

  // The root element; a null node when the document is empty.
  Node documentElement() const;
  // The document's own children (root element, comments, processing instructions).
  NodeList childNodes() const;
  // The document as text, without XML declaration.
  std::string xml() const;
  // Why the last load failed; empty after a successful one.
  const std::string& parseError() const;

  // An independent deep copy (for instance to blank a secret before saving).
  Document Clone() const;

 private:
  friend class Node;
  friend class References;
  explicit Document(std::shared_ptr<detail::Tree> tree);
  std::shared_ptr<detail::DocumentState> state_;
};

class Node {
 public:
  Node() = default;  // the null node ("Nothing")

  explicit operator bool() const { return node_ != nullptr; }
  bool isNull() const { return node_ == nullptr; }

  NodeType nodeType() const;
  // Qualified name ("p:name"); "#text", "#comment", "#cdata-section" for those nodes.
  std::string nodeName() const;
  // Whether nodeName() is `name`, ASCII letters compared without regard to
  // case; reads the name where it stands, without copying it.
  bool isNamed(std::string_view name) const;
  // Local name without prefix.
  std::string baseName() const;
  // Namespace name, empty when none.
  std::string namespaceURI() const;
  // Text content of the node and its descendants, as it stands (not trimmed).
  std::string text() const;
  // Typed value; these documents carry no data types, so it is the text.
  std::string nodeTypedValue() const;
  // Value of an attribute, text, comment or CDATA node; empty for an element.
  std::string nodeValue() const;

  NodeList childNodes() const;
  // The first child; a null node when there is none. Reaches into a long
  // list of children without listing them all.
  Node firstChild() const;
  // The next node under the same parent; a null node after the last one.
  // With firstChild, walks a list of children without listing them.
  Node nextSibling() const;
  // The children in order, each read in place by one handle that steps along
  // them (a reader of long lists copies no handle per child):
  //   for (const Node& child : node.children()) ...
  class Children;
  Children children() const;
  // Attributes of an element (namespace declarations excluded); empty otherwise.
  NodeList attributes() const;
  // Value of the attribute with this qualified name; empty when absent.
  std::string getAttribute(std::string_view name) const;
  // Namespace name bound to `prefix` (empty prefix: the default namespace) in
  // scope at this node; empty when unbound. Resolves QName values ("tns:x").
  std::string lookupNamespaceURI(std::string_view prefix) const;
  Node parentNode() const;
  // A handle on the whole document that holds the node.
  Document ownerDocument() const;

  // The node and its descendants as text; namespace prefixes used in the node
  // but declared above it are declared on the node, so the text stands alone.
  std::string xml() const;

  // Replaces the node's children by one text node holding `value` (escaped on output).
  void setText(std::string_view value);

  friend bool operator==(const Node& a, const Node& b) { return a.node_ == b.node_; }

 private:
  friend class Document;
  friend class NodeList;
  friend class References;
  friend std::string Href(const Node& node);
  friend struct std::hash<Node>;
  Node(std::shared_ptr<detail::Tree> tree, void* node) : tree_(std::move(tree)), node_(node) {}
  static void* Next(void* node);
  std::shared_ptr<detail::Tree> tree_;
  void* node_ = nullptr;  // xmlNode* or xmlAttr*
};

class Node::Children {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = const Node*;
    using reference = const Node&;
    iterator() = default;
    const Node& operator*() const { return node_; }
    const Node* operator->() const { return &node_; }
    iterator& operator++() {
      node_.node_ = Next(node_.node_);
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.node_ == b.node_; }

   private:
    friend class Children;
    explicit iterator(Node first) : node_(std::move(first)) {}
    Node node_;
  };
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(); }

 private:
  friend class Node;
  explicit Children(Node first) : first_(std::move(first)) {}
  Node first_;
};

// A snapshot of nodes in document order. Items are 0-based.
class NodeList {
 public:
  NodeList() = default;

  std::size_t length() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  // The node at `index`; a null node when out of range.
  Node item(std::size_t index) const;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Node;
    iterator() = default;
    Node operator*() const { return list_->item(index_); }
    iterator& operator++() { ++index_; return *this; }
    iterator operator++(int) { iterator old = *this; ++index_; return old; }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }
   private:
    friend class NodeList;
    iterator(const NodeList* list, std::size_t index) : list_(list), index_(index) {}
    const NodeList* list_ = nullptr;
    std::size_t index_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, nodes_.size()); }

 private:
  friend class Node;
  friend class Document;
  NodeList(std::shared_ptr<detail::Tree> tree, std::vector<void*> nodes)
      : tree_(std::move(tree)), nodes_(std::move(nodes)) {}
  std::shared_ptr<detail::Tree> tree_;
  std::vector<void*> nodes_;
};

}  // namespace platform::xml

// Nodes as keys: equal nodes (the same node of the same tree) hash alike.
template <>
struct std::hash<platform::xml::Node> {
  std::size_t operator()(const platform::xml::Node& node) const noexcept { return std::hash<void*>()(node.node_); }
};
