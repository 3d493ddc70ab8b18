// The size a PNG or JPEG file declares, read from its header without the
// decoder, which refuses the largest sizes in the header before it tells them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pdf {

struct DeclaredPictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The width and height of a PNG's IHDR chunk or a JPEG's first frame header;
// nullopt for any other file or a header cut short.
std::optional<DeclaredPictureSize> DeclaredSize(std::span<const std::uint8_t> bytes);

}  // namespace pdf
