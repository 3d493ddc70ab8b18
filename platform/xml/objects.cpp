#include "platform/xml/objects.h"

namespace platform::xml {

std::shared_ptr<NodeListObject> NodeObject::childNodes() const {
  return std::make_shared<NodeListObject>(node_.childNodes());
}

std::shared_ptr<NodeListObject> NodeObject::attributes() const {
  return std::make_shared<NodeListObject>(node_.attributes());
}

const platform::ClassInfo& NodeObject::Class() const {
  static const auto info = platform::ClassInfo::Of<NodeObject>("IXMLDOMNode")
                               .Get("nodeName", &NodeObject::nodeName)
                               .Get("baseName", &NodeObject::baseName)
                               .Get("text", &NodeObject::text)
                               .Get("nodeTypedValue", &NodeObject::nodeTypedValue)
                               .Get("nodeValue", &NodeObject::nodeValue)
                               .Get("xml", &NodeObject::xml)
                               .Get("childNodes", &NodeObject::childNodes)
                               .Get("attributes", &NodeObject::attributes);
  return info;
}

std::shared_ptr<NodeObject> NodeListObject::item(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= list_.length()) return nullptr;
  return std::make_shared<NodeObject>(list_.item(static_cast<std::size_t>(index)));
}

const platform::ClassInfo& NodeListObject::Class() const {
  static const auto info = platform::ClassInfo::Of<NodeListObject>("IXMLDOMNodeList")
                               .Get("length", &NodeListObject::length)
                               .Method("item", &NodeListObject::item);
  return info;
}

}  // namespace platform::xml
