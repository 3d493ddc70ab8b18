// The health service's logo of the dispensing sheet: a picture carried inside
// the module, handed to the writer the way a picture control hands its picture.
#pragma once

#include <span>

#include "platform/automation.h"

namespace pdf::sheet {

// The BMP file made by pdf/resources/gen_logo.py at build time.
std::span<const unsigned char> LogoFile();

// An object whose default member, Picture, gives the logo's file bytes.
class LogoControl : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;
  platform::Variant Picture() const;
};

}  // namespace pdf::sheet
