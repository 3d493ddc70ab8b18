#include "interface/identifier.h"

#include <cstddef>
#include <cstdint>

namespace dispensing {
namespace {

constexpr std::string_view kForbidden = "\\/:*?\"<>|[] ";

// Length of the UTF-8 sequence that starts at `i`, or 0 when it is malformed
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t SequenceLength(std::string_view s, std::size_t i, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  std::size_t length;
  if (lead < 0x80) return codePoint = lead, 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, codePoint = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, codePoint = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, codePoint = lead & 0x07;
  else return 0;
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF) return 0;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
  return length;
}

bool IsControl(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Far above any identifier the service issues, and short enough for a file
// name and an audit section.
constexpr std::size_t kMaxCharacters = 100;
// A file name holds at most 255 bytes, and the longest one made from an
// identifier is its lock file ".<id>.lock": an identifier of 100 characters
// outside ASCII could not name its files.
constexpr std::size_t kMaxBytes = 240;

}  // namespace

bool IsValidIdentifier(std::string_view id) {
  // ".." anywhere would let a later path or name routine climb out of a folder.
  if (id.empty() || id == "." || id.find("..") != std::string_view::npos) return false;
  if (id.size() > kMaxBytes) return false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < id.size();) {
    if (++characters > kMaxCharacters) return false;
    std::uint32_t c = 0;
    std::size_t length = SequenceLength(id, i, c);
    if (length == 0 || IsControl(c)) return false;
    if (c < 0x80 && kForbidden.find(static_cast<char>(c)) != std::string_view::npos) return false;
    i += length;
  }
  return true;
}

}  // namespace dispensing
