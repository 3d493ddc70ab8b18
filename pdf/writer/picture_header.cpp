#include "pdf/writer/picture_header.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace pdf {
namespace {

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | bytes[at + i];
  return value;
}

std::optional<DeclaredPictureSize> PngSize(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 16> kStart{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (bytes.size() < 24 || !std::equal(kStart.begin(), kStart.end(), bytes.begin())) return std::nullopt;
  return DeclaredPictureSize{BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
}

// Segments from the start of image to the first frame header (SOF0-SOF15
// but DHT 0xC4, JPG 0xC8 and DAC 0xCC): its height, then its width.
std::optional<DeclaredPictureSize> JpegSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = BigEndian(bytes, at + 2, 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > bytes.size()) return std::nullopt;
      return DeclaredPictureSize{BigEndian(bytes, at + 7, 2), BigEndian(bytes, at + 5, 2)};
    }
    if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;  // end, or scan data before any frame
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DeclaredPictureSize> DeclaredSize(std::span<const std::uint8_t> bytes) {
  if (auto png = PngSize(bytes)) return png;
  return JpegSize(bytes);
}

}  // namespace pdf
