/*
 * Wraps documents, nodes and node lists as objects for late-bound calls. Each result that is a
 * node, list or document gets a new wrapper, so reading the same node twice gives two objects over
 * one tree node. A missing node or document comes back as a null pointer, while a list without
 * items is still an object. The Class tables pair the names callers use with the member functions.
 */
#include "platform/xml/objects.h"

namespace platform::xml {

// A null node gives a list of length 0, not a null pointer.
std::shared_ptr<NodeListObject> NodeObject::childNodes() const {
  return std::make_shared<NodeListObject>(node_.childNodes());
}

std::shared_ptr<NodeListObject> NodeObject::attributes() const {
  return std::make_shared<NodeListObject>(node_.attributes());
}

std::shared_ptr<DocumentObject> NodeObject::ownerDocument() const {
  // A null node may hold no tree, and a document made from it would have nothing to read.
  if (!node_) return nullptr;
  return std::make_shared<DocumentObject>(node_.ownerDocument());
}

std::shared_ptr<NodeObject> DocumentObject::documentElement() const {
  Node root = document_.documentElement();
  if (!root) return nullptr;
  return std::make_shared<NodeObject>(std::move(root));
}

std::shared_ptr<NodeListObject> DocumentObject::childNodes() const {
  return std::make_shared<NodeListObject>(document_.childNodes());
}

const platform::ClassInfo& DocumentObject::Class() const {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const auto info = platform::ClassInfo::Of<DocumentObject>("DOMDocument")
                               .Get("xml", &DocumentObject::xml)
                               .Get("documentElement", &DocumentObject::documentElement)
                               .Get("childNodes", &DocumentObject::childNodes)
                               .Method("Save", &DocumentObject::Save);
  return info;
}

const platform::ClassInfo& NodeObject::Class() const {
  // "text" is registered through Get alone, and setText has no entry here.
  static const auto info = platform::ClassInfo::Of<NodeObject>("IXMLDOMNode")
                               .Get("nodeName", &NodeObject::nodeName)
                               .Get("baseName", &NodeObject::baseName)
                               .Get("text", &NodeObject::text)
                               .Get("nodeTypedValue", &NodeObject::nodeTypedValue)
                               .Get("nodeValue", &NodeObject::nodeValue)
                               .Get("xml", &NodeObject::xml)
                               .Get("childNodes", &NodeObject::childNodes)
                               .Get("attributes", &NodeObject::attributes)
                               .Get("ownerDocument", &NodeObject::ownerDocument);
  return info;
}

std::shared_ptr<NodeObject> NodeListObject::item(std::int32_t index) const {
  // Tested here because list_.item would answer with a null node, which would then be wrapped as
  // an object. In a list of 3, indexes 0 to 2 give nodes; 3 and -1 give a null pointer.
  if (index < 0 || static_cast<std::size_t>(index) >= list_.length()) return nullptr;
  return std::make_shared<NodeObject>(list_.item(static_cast<std::size_t>(index)));
}

// Copies the list into a collection in the same order, wrapping every node up front, so the cost
// grows with the length of the list even if the caller stops early.
std::shared_ptr<platform::Collection> NodeListObject::NewEnum() const {
  auto nodes = std::make_shared<platform::Collection>();
  for (Node node : list_) nodes->Add(platform::Variant(std::make_shared<NodeObject>(std::move(node))));
  return nodes;
}

const platform::ClassInfo& NodeListObject::Class() const {
  static const auto info = platform::ClassInfo::Of<NodeListObject>("IXMLDOMNodeList")
                               .Get("length", &NodeListObject::length)
                               .Method("item", &NodeListObject::item)
                               .Get("NewEnum", &NodeListObject::NewEnum)
                               .Default("item");
  return info;
}

}  // namespace platform::xml
