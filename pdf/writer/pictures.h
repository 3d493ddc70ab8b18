// Pictures for the writer's images: decoding with stb_image and turning the
// pixels into the samples of an image object (RGB, or grey written as three
// equal samples, optionally compressed with zlib).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pdf {

// A bitmap: rows from top to bottom, three bytes (red, green, blue) a pixel.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// Decodes BMP, PNG, JPEG, GIF (first frame) and the other formats of
// stb_image; transparent pixels are laid on white. Error 481 when the bytes
// hold no picture.
Picture DecodePicture(std::span<const std::uint8_t> bytes);
// Error 53 when the file is missing, 481 when it holds no picture.
Picture LoadPictureFile(const std::string& path);

// The samples of an image object: RGB or grey ((222 R + 707 G + 71 B) / 1000,
// rounded half to even), compressed when `zipped`. A failed compression raises.
std::vector<std::uint8_t> BitmapToRGB(const Picture& picture, bool grayScale, bool zipped);

}  // namespace pdf
