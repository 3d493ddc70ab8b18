// Node lists and nodes as automation objects, for the published members that
// hand a node list to their caller or take one from it (IObject.ToXML and
// FromXML). C++ code uses NodeList and Node directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/automation.h"
#include "platform/collection.h"
#include "platform/xml/document.h"

namespace platform::xml {

class NodeListObject;

// The document a node belongs to, as its ownerDocument gives it.
class DocumentObject : public platform::Object {
 public:
  explicit DocumentObject(Document document) : document_(std::move(document)) {}
  const platform::ClassInfo& Class() const override;
  const Document& document() const { return document_; }

  std::string xml() const { return document_.xml(); }
  std::shared_ptr<class NodeObject> documentElement() const;
  std::shared_ptr<NodeListObject> childNodes() const;
  void Save(const std::string& path) const { document_.Save(path); }

 private:
  Document document_;
};

class NodeObject : public platform::Object {
 public:
  explicit NodeObject(Node node) : node_(std::move(node)) {}
  const platform::ClassInfo& Class() const override;
  const Node& node() const { return node_; }

  std::string nodeName() const { return node_.nodeName(); }
  std::string baseName() const { return node_.baseName(); }
  std::string text() const { return node_.text(); }
  std::string nodeTypedValue() const { return node_.nodeTypedValue(); }
  std::string nodeValue() const { return node_.nodeValue(); }
  std::string xml() const { return node_.xml(); }
  std::shared_ptr<class NodeListObject> childNodes() const;
  std::shared_ptr<class NodeListObject> attributes() const;
  std::shared_ptr<DocumentObject> ownerDocument() const;

 private:
  Node node_;
};

class NodeListObject : public platform::Object {
 public:
  explicit NodeListObject(NodeList list) : list_(std::move(list)) {}
  const platform::ClassInfo& Class() const override;
  const NodeList& list() const { return list_; }

  std::int32_t length() const { return static_cast<std::int32_t>(list_.length()); }
  // 0-based; Nothing when out of range. The default member, so list(i) works.
  std::shared_ptr<NodeObject> item(std::int32_t index) const;
  // The nodes to enumerate, in document order.
  std::shared_ptr<platform::Collection> NewEnum() const;

 private:
  NodeList list_;
};

// The list an automation argument holds; an empty list for Nothing.
inline NodeList ListOf(const std::shared_ptr<NodeListObject>& object) {
  return object ? object->list() : NodeList();
}

}  // namespace platform::xml
