/*
 * Holds one error as five plain fields, published by name through a class table that is built
 * once. The fields are filled from a runtime error or emptied for reuse.
 */
#include "common/error_item.h"

#include "platform/module.h"

namespace common {

const platform::ClassInfo& CErrorItem::Class() const {
  static const auto info = platform::ClassInfo::Of<CErrorItem>("CErrorItem")
                               .Property("Number", &CErrorItem::Number, &CErrorItem::SetNumber)
                               .Property("Description", &CErrorItem::Description, &CErrorItem::SetDescription)
                               .Property("HelpContext", &CErrorItem::HelpContext, &CErrorItem::SetHelpContext)
                               .Property("HelpFile", &CErrorItem::HelpFile, &CErrorItem::SetHelpFile)
                               .Property("Source", &CErrorItem::Source, &CErrorItem::SetSource);
  return info;
}

void CErrorItem::Clear() {
  number_ = 0;
  description_.clear();
  helpContext_.clear();
  helpFile_.clear();
  source_.clear();
}

void CErrorItem::CopyFrom(const platform::Error& error) {
  SetDescription(error.Description);
  // The runtime error's number is kept here as text, so a context of 0 becomes "0", whereas Clear
  // leaves the field empty.
  SetHelpContext(std::to_string(error.HelpContext));
  SetHelpFile(error.HelpFile);
  SetNumber(error.Number);
  SetSource(error.Source.empty() ? std::string(platform::CurrentModule().title) : error.Source);
}

}  // namespace common
