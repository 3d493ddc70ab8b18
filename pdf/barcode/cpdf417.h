// The published PDF417 encoder.
#pragma once

#include <string>

#include "platform/automation.h"

namespace barcode {

class cPDF417 : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  // The glyph rows of `texto` for the "Code PDF417" font, or "" when it cannot be encoded.
  platform::Variant CodigoPDF(std::string texto);
};

}  // namespace barcode
