// The contract of an object that turns itself into the XML node list the
// service expects and fills itself from one.
#pragma once

#include "platform/automation.h"
#include "platform/xml/document.h"

namespace common {

class IObject {
 public:
  virtual ~IObject() = default;

  // The object's content as the child nodes the service expects; raises
  // onBeforeTransformToXML before and onEndTransformToXML after.
  virtual platform::xml::NodeList ToXML() = 0;
  // Fills the object from the list; raises onBeforeTransformFromXML before
  // and onEndTransformFromXML after. True when it succeeded.
  virtual bool FromXML(const platform::xml::NodeList& objIXMLDOMNodeList) = 0;
  // True when every mandatory field is set.
  virtual bool RequiredFields() = 0;
};

// The implementers' events, in the order of their identifiers.
inline constexpr const char* kOnEndTransformToXML = "onEndTransformToXML";
inline constexpr const char* kOnBeforeTransformToXML = "onBeforeTransformToXML";
inline constexpr const char* kOnEndTransformFromXML = "onEndTransformFromXML";
inline constexpr const char* kOnBeforeTransformFromXML = "onBeforeTransformFromXML";

// Declares the four events on an implementer's member table.
inline platform::ClassInfo& WithTransformEvents(platform::ClassInfo& info) {
  return info.Event(kOnEndTransformToXML)
      .Event(kOnBeforeTransformToXML)
      .Event(kOnEndTransformFromXML)
      .Event(kOnBeforeTransformFromXML);
}

}  // namespace common
