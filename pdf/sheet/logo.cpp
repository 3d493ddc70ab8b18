/*
 * Registers Picture as the object's default member, so that reading the object's value gives the
 * logo, as a fresh copy of LogoFile's bytes on each call.
 */
#include "pdf/sheet/logo.h"

#include <cstdint>
#include <vector>

namespace pdf::sheet {

const platform::ClassInfo& LogoControl::Class() const {
  static const auto info =
      platform::ClassInfo::Of<LogoControl>("LogoControl").Get("Picture", &LogoControl::Picture).Default("Picture");
  return info;
}

platform::Variant LogoControl::Picture() const {
  const auto bytes = LogoFile();
  return platform::Variant(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace pdf::sheet
