/*
 * Turns UTF-8 text into the forms a PDF file takes: Windows-1252 bytes, hexadecimal strings,
 * literals and names. ToAnsi is the way in, and the other functions expect its bytes, except
 * PdfName, which takes UTF-8 and calls it itself. One table serves both directions, so a byte made
 * by ToAnsi can be widened again where a string needs UTF-16. Nothing here keeps state or reports
 * bad input; what cannot be represented becomes a question mark.
 */
#include "pdf/writer/encoding.h"

#include <array>

namespace pdf {
namespace {

// 0x80 to 0x9F; 0 where Windows-1252 assigns nothing.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char UnicodeToAnsi(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // Only the five codes the table leaves open keep their number. 0x80 as a code point becomes '?',
  // because the byte 0x80 would show as the euro.
  if (cp >= 0x80 && cp <= 0x9F) return kHigh[cp - 0x80] == 0 ? static_cast<char>(cp) : '?';
  // The position in the table gives the byte: 0x2122 stands at index 25 and becomes 0x99.
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string ToAnsi(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The lead byte tells how many bytes follow; -1 marks one that cannot start a character.
    int extra = c >= 0xF5 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    if (extra < 0 || i + extra >= in.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask drops the length bits of the lead byte: C3 B1 leaves 3, then 3 x 64 + 0x31 makes
    // 0xF1.
    char32_t cp = c & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(in[i + k]);
      if ((cc & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (!valid || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(UnicodeToAnsi(cp));
    i += extra + 1;
  }
  return out;
}

char32_t AnsiToUnicode(unsigned char code) {
  if (code >= 0x80 && code <= 0x9F && kHigh[code - 0x80] != 0) return kHigh[code - 0x80];
  return code;
}

std::string StringToHex(std::string_view ansi) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(ansi.size() * 2);
  for (char ch : ansi) {
    // Without the unsigned cast a byte above 0x7F could be negative and index outside the digits.
    auto c = static_cast<unsigned char>(ch);
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0xF]);
  }
  return out;
}

std::string HexShow(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 2 + 5);
  out.push_back('<');
  out += StringToHex(ansi);
  out += "> Tj";
  return out;
}

namespace {

// "FEFF" and the text in UTF-16BE, as hexadecimal digits.
std::string Utf16Hex(std::string_view ansi) {
  std::string units;
  units.reserve(ansi.size() * 2);
  for (char c : ansi) {
    // Every Windows-1252 character lies in the basic plane: one UTF-16 unit.
    const char32_t cp = AnsiToUnicode(static_cast<unsigned char>(c));
    units.push_back(static_cast<char>(cp >> 8));
    units.push_back(static_cast<char>(cp & 0xFF));
  }
  std::string hex = "FEFF";
  hex += StringToHex(units);
  return hex;
}

// Whether a Windows-1252 byte is the same character in PDFDocEncoding: the
// printable ASCII, the line ends and tab, and the Latin-1 letters and signs
// but 0xA0 (the euro there) and 0xAD (unassigned there).
bool SameInPdfDocEncoding(unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\r') return true;
  if (c >= 0x20 && c <= 0x7E) return true;
  return c >= 0xA1 && c != 0xAD;
}

}  // namespace

std::string TextString(std::string_view ansi) {
  bool ascii = true;
  for (char c : ansi) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Plain ASCII stays a readable literal; one byte above it turns the whole string into UTF-16.
  if (ascii) {
    std::string literal = "(";
    literal += EscapeLiteral(ansi);
    literal += ')';
    return literal;
  }
  std::string hex = "<";
  hex += Utf16Hex(ansi);
  hex += '>';
  return hex;
}

std::string TitleHex(std::string_view ansi) {
  // One character that differs in PDFDocEncoding sends the whole title to UTF-16: "Año" stays
  // 41F16F, while a lone euro becomes FEFF20AC.
  for (char c : ansi)
    if (!SameInPdfDocEncoding(static_cast<unsigned char>(c))) return Utf16Hex(ansi);
  return StringToHex(ansi);
}

std::string PdfName(std::string_view utf8) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  static constexpr std::string_view kDelimiters = "()<>[]{}/%#";
  std::string out = "/";
  for (char ch : ToAnsi(utf8)) {
    auto c = static_cast<unsigned char>(ch);
    // Everything else, the number sign included, is written as # and two digits, so different
    // bytes never give the same name: "Logo 1" becomes "/Logo#201".
    if (c >= '!' && c <= '~' && kDelimiters.find(ch) == std::string_view::npos) {
      out.push_back(ch);
    } else {
      out.push_back('#');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xF]);
    }
  }
  return out;
}

std::string EscapeLiteral(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) {
    // The backslash must be escaped too, or it would swallow the character after it.
    if (c == '\\' || c == '(' || c == ')') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace pdf
