// The fonts of a document, keyed by resource name without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/writer/cfont.h"
#include "pdf/writer/keyed_list.h"
#include "platform/automation.h"

namespace pdf {

class Output;

class cFonts : public platform::Object, public KeyedList<cFont> {
 public:
  cFonts();
  const platform::ClassInfo& Class() const override;

  // Creates a font and adds it under Name. A Name already held shows the
  // collection's message and returns nullptr; the earlier font stays.
  std::shared_ptr<cFont> Add(const std::string& Name, const std::string& BaseFont,
                             std::optional<std::int32_t> fType = {}, std::optional<std::int32_t> fStyle = {},
                             std::optional<std::int32_t> Encoding = {});

  // --- library-internal ---
  // The document the fonts write into when a caller loads one directly.
  void SetDocument(const std::shared_ptr<Output>& output);

 private:
  std::shared_ptr<DocumentLink> link_;
};

}  // namespace pdf
