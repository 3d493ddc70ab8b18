/*
 * Folds, compares, cuts and escapes UTF-8 text without consulting the locale. Pure ASCII takes a
 * bytewise path in FoldCase and EqualNoCase; other text goes through ICU one code point at a time,
 * with the same result for ASCII letters. No state is kept. CutToChars returns a view into the
 * caller's text, which must outlive it.
 */
#include "platform/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace platform::text {

namespace {

// Where char is signed, a byte such as 0xC3 is negative and would pass for ASCII without the cast.
bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string FoldCase(std::string_view s) {
  if (IsAscii(s)) return LowerAscii(s);
  std::string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // Moves i past one character or one ill-formed sequence, so the loop always advances; c is
    // negative for the latter.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {  // not UTF-8: the bytes as they stand
      out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      continue;
    }
    const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    char buffer[U8_MAX_LENGTH];
    std::int32_t written = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buffer), written, folded);  // 4 bytes at most
    out.append(buffer, static_cast<std::size_t>(written));
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    // Lengths decide only for ASCII. Folding can change the byte count: the Kelvin sign takes
    // three bytes and folds to a one-byte k.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
  }
  return FoldCase(a) == FoldCase(b);
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string_view CutToChars(std::string_view s, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
    // Compares before counting. For "añb" and a limit of 2, b finds chars at 2 and the cut falls
    // at byte 3, after both bytes of ñ.
    if (chars++ == maxChars) return s.substr(0, i);
  }
  return s;
}

std::string EscapeXml(std::string_view value, Quotes quotes) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // One pass over the input, so the ampersand of a reference just written is not escaped again.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += quotes == Quotes::Escaped ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace platform::text
