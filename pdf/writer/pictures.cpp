/*
 * Turns the bytes of a picture file into plain RGB rows and those rows into the samples of an
 * image object. LoadPictureFile only reads the file and hands its bytes to DecodePicture, which
 * checks the declared size before decoding and lays transparency on white. BitmapToRGB works later
 * on the finished Picture, through Gray and Compress when asked.
 */
#include "pdf/writer/pictures.h"

#include <stb/stb_image.h>
#include <zlib.h>

#include <limits>
#include <memory>
#include <string_view>

#include "pdf/writer/picture_header.h"
#include "platform/error.h"
#include "platform/files.h"

namespace pdf {
namespace {

constexpr const char* kSource = "Interface";

// The weights add up to 1000, so the result stays within 0 to 255. Integer arithmetic keeps ties
// exact: (250, 0, 0) gives 55500, a tie at odd 55 that goes up to 56, while (251, 1, 1) gives
// 56500 and stays at 56.
std::uint8_t Gray(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int n = 222 * r + 707 * g + 71 * b;
  int q = n / 1000, rest = n % 1000;
  if (rest > 500 || (rest == 500 && (q & 1))) ++q;
  return static_cast<std::uint8_t>(q);
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& data) {
  // compressBound gives the worst case, so the buffer cannot be too short; compress then sets size
  // to the bytes really written, and the resize below cuts the rest.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  int rc = compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
  if (rc == Z_MEM_ERROR) platform::Raise(platform::err::kOutOfMemory, kSource);
  if (rc != Z_OK) platform::Raise(platform::err::kInvalidProcedureCall, kSource, "No se ha podido comprimir la imagen");
  out.resize(size);
  return out;
}

// Error 7 for a picture whose header declares more than the writer takes.
void RefuseTooLarge(std::uint32_t w, std::uint32_t h) {
  const std::string size = std::to_string(w) + " x " + std::to_string(h) + " píxeles";
  // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass.
  if (std::uint64_t{w} * h > kMaxPicturePixels)
    platform::Raise(platform::err::kOutOfMemory, kSource,
                    "La imagen declara " + size + ", más que el máximo de " + std::to_string(kMaxPicturePixels));
  // Catches long, thin pictures the pixel count lets through, such as 20000000 x 1.
  if (w > kMaxPictureSide || h > kMaxPictureSide)
    platform::Raise(platform::err::kOutOfMemory, kSource,
                    "La imagen declara " + size + ", un lado mayor que el máximo de " + std::to_string(kMaxPictureSide));
}

}  // namespace

Picture DecodePicture(std::span<const std::uint8_t> bytes) {
  // stb_image takes the length as an int, so a longer input must stop before the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    platform::Raise(platform::err::kInvalidPicture, kSource, "La imagen no es válida");
  const int size = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &channels)) {
    // The decoder refuses some sizes in a PNG's or JPEG's header itself (a
    // side over 2^24 pixels, more than 2^30 bytes of samples: an RGB picture
    // over 358 megapixels); such a picture is too large, not unreadable.
    if (const auto declared = DeclaredSize(bytes)) RefuseTooLarge(declared->width, declared->height);
    platform::Raise(platform::err::kInvalidPicture, kSource, "La imagen no es válida");
  }
  // The header's word is taken before a byte is decoded: a small file may
  // claim gigabytes of pixels.
  RefuseTooLarge(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  // Only a picture with transparency needs its fourth sample.
  const bool alpha = channels == 2 || channels == 4;
  // The last argument fixes the samples per pixel in the buffer, while channels receives the
  // file's own count; the code below must therefore go by alpha.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, alpha ? 4 : 3);
  if (!pixels) {
    const std::string_view reason = stbi_failure_reason() ? stbi_failure_reason() : "";
    if (reason == "outofmem") platform::Raise(platform::err::kOutOfMemory, kSource);
    platform::Raise(platform::err::kInvalidPicture, kSource, "La imagen no es válida");
  }
  // Frees the decoder's buffer on every way out, also when growing picture.rgb throws.
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> owned(pixels, &stbi_image_free);
  Picture picture;
  picture.width = w;
  picture.height = h;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (!alpha) {
    picture.rgb.assign(pixels, pixels + count * 3);
    return picture;
  }
  picture.rgb.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* p = pixels + i * 4;
    for (int k = 0; k < 3; ++k) {
      int a = p[3];
      // Blends with white, adding 127 to round to nearest: sample 100 at alpha 128 gives (12800 +
      // 32385 + 127) / 255 = 177. Alpha 0 gives 255 and alpha 255 keeps the sample.
      picture.rgb[i * 3 + k] = static_cast<std::uint8_t>((p[k] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  return picture;
}

Picture LoadPictureFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = platform::ReadRegularFile(path, kMaxPictureFileBytes);
  } catch (platform::Error& e) {
    // The error is caught by reference, so the bare throw passes on the same object with its new
    // source.
    e.Source = kSource;
    throw;
  }
  return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::vector<std::uint8_t> BitmapToRGB(const Picture& picture, bool grayScale, bool zipped) {
  std::vector<std::uint8_t> samples(picture.rgb);
  if (grayScale) {
    // Testing i + 2 keeps an empty list out of the loop without an unsigned subtraction.
    for (std::size_t i = 0; i + 2 < samples.size(); i += 3) {
      std::uint8_t v = Gray(samples[i], samples[i + 1], samples[i + 2]);
      samples[i] = samples[i + 1] = samples[i + 2] = v;
    }
  }
  return zipped ? Compress(samples) : samples;
}

}  // namespace pdf
