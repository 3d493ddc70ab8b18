// Pictures for the writer's images: decoding with stb_image and turning the
// pixels into the samples of an image object (RGB, or grey written as three
// equal samples, optionally compressed with zlib).
#pragma once

#include <cstddef>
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

// The largest picture the writer takes: 64 megapixels (8192 x 8192), far
// above a logo or a photograph, and still well inside the 2 GiB a document
// may hold. Its decoding needs about 7 bytes a pixel at its peak.
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 26;
// The longest side the decoder takes.
inline constexpr std::uint32_t kMaxPictureSide = std::uint32_t{1} << 24;
// The largest picture file: an uncompressed 32-bit bitmap at the pixel limit,
// with room for its headers.
inline constexpr std::size_t kMaxPictureFileBytes = 4 * kMaxPicturePixels + (std::size_t{1} << 20);

// Decodes BMP, PNG, JPEG, GIF (first frame) and the other formats of
// stb_image; transparent pixels are laid on white. Error 481 when the bytes
// hold no picture; error 7 when the picture's header declares more than
// kMaxPicturePixels or a side over kMaxPictureSide (checked before anything
// is decoded, also where the decoder refuses the header), or its decoding
// runs out of memory.
Picture DecodePicture(std::span<const std::uint8_t> bytes);
// A regular file only, of at most kMaxPictureFileBytes: error 53 when it is
// missing, 70 when it is no regular file (a pipe, a device), 7 when larger,
// and DecodePicture's errors.
Picture LoadPictureFile(const std::string& path);

// The samples of an image object: RGB or grey ((222 R + 707 G + 71 B) / 1000,
// rounded half to even), compressed when `zipped`. A failed compression raises.
std::vector<std::uint8_t> BitmapToRGB(const Picture& picture, bool grayScale, bool zipped);

}  // namespace pdf
