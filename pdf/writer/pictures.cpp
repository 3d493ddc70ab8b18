#include "pdf/writer/pictures.h"

#include <stb/stb_image.h>
#include <zlib.h>

#include <limits>

#include "platform/error.h"
#include "platform/files.h"

namespace pdf {
namespace {

std::uint8_t Gray(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int n = 222 * r + 707 * g + 71 * b;
  int q = n / 1000, rest = n % 1000;
  if (rest > 500 || (rest == 500 && (q & 1))) ++q;
  return static_cast<std::uint8_t>(q);
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  int rc = compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
  if (rc == Z_MEM_ERROR) platform::Raise(platform::err::kOutOfMemory, "Interface");
  if (rc != Z_OK) platform::Raise(platform::err::kInvalidProcedureCall, "Interface", "No se ha podido comprimir la imagen");
  out.resize(size);
  return out;
}

}  // namespace

Picture DecodePicture(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    platform::Raise(platform::err::kInvalidPicture, "Interface", "La imagen no es válida");
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) platform::Raise(platform::err::kInvalidPicture, "Interface", "La imagen no es válida");
  Picture picture;
  picture.width = w;
  picture.height = h;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  picture.rgb.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* p = pixels + i * 4;
    for (int k = 0; k < 3; ++k) {
      int a = p[3];
      picture.rgb[i * 3 + k] = static_cast<std::uint8_t>((p[k] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  stbi_image_free(pixels);
  return picture;
}

Picture LoadPictureFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = platform::ReadAllText(path);
  } catch (platform::Error& e) {
    e.Source = "Interface";
    throw;
  }
  return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::vector<std::uint8_t> BitmapToRGB(const Picture& picture, bool grayScale, bool zipped) {
  std::vector<std::uint8_t> samples(picture.rgb);
  if (grayScale) {
    for (std::size_t i = 0; i + 2 < samples.size(); i += 3) {
      std::uint8_t v = Gray(samples[i], samples[i + 1], samples[i + 2]);
      samples[i] = samples[i + 1] = samples[i + 2] = v;
    }
  }
  return zipped ? Compress(samples) : samples;
}

}  // namespace pdf
