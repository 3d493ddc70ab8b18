/*
 * Turns settings and raw card data into values the card readers can use. Settings come from one
 * section of the INI file beside the module, and texts that should be numbers or Booleans are
 * converted as they are read. A TIS passes through separate steps: ExtractTis cuts it from a
 * certificate subject, or BytesToText decodes it from token bytes, and HasControlCharacter judges
 * the result. ApplyQuitarCeros comes after that check where the leading zeros are to go.
 */
#include "initiator/card_text.h"

#include "common/routines.h"
#include "common/xml_text.h"
#include "platform/automation.h"
#include "platform/convert.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/variant.h"

namespace initiator {

namespace {

constexpr const char* kSection = "Tarjeta";

std::string Key(const char* key) { return common::GetPrivateProfileStringEx(CardIniFile(), kSection, key); }

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece. The
// result therefore has at least one element.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    pieces.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// Blanks in a row, or before the first word, separate nothing: "x - TIS 001"
// gives the number after "TIS", not "TIS" itself.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::string& piece : Split(text, ' '))
    if (!piece.empty()) words.push_back(std::move(piece));
  return words;
}

// Turns a missing piece into a runtime error that the caller's handler can report, instead of
// reading past the end of the vector.
std::string At(const std::vector<std::string>& pieces, std::size_t index) {
  if (index >= pieces.size()) platform::Raise(platform::err::kSubscriptOutOfRange);
  return pieces[index];
}

// Writes at most three bytes, enough for code points up to 0xFFFF. BytesToText, its one caller,
// stays below that.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string CardIniFile() { return common::BesideModule("Interface.ini"); }

bool CardIniPresent() {
  const std::string file = CardIniFile();
  // Existence is tested first, so the attributes of a missing file are not asked for.
  return platform::FileExists(file) &&
         (platform::GetAttr(file) & (platform::attr::kHidden | platform::attr::kSystem)) == 0;
}

std::string Pkcs11ModulePath() { return Key("ModuloPKCS11"); }

CardSettings ReadCardSettings() {
  // A failed conversion raises before the return, so the caller gets a full set of settings or
  // none.
  CardSettings s;
  s.insercionTarjetaTimeOut = platform::ToInteger(std::string_view(Key("InsercionTarjetaTimeOut")));
  s.intervaloComprobacion = platform::ToInteger(std::string_view(Key("IntervaloComprobacion")));
  s.quitarCeros = BooleanFromText(Key("QuitarCeros"));
  s.certIssuerSimpleName = Key("CertIssuerSimpleName");
  s.certIssuerSimpleName4 = Key("CertIssuerSimpleName4");
  s.identificadorTIS = Key("IdentificadorTIS");
  s.grupoCertificado = Key("GrupoCertificado");
  s.almacenCertificados = Key("AlmacenCertificados");
  return s;
}

// Reads one key alone, so a bad waiting time in the INI file cannot stop a stripe reading.
bool ReadQuitarCeros() { return BooleanFromText(Key("QuitarCeros")); }

bool BooleanFromText(std::string_view text) {
  const std::string_view trimmed = common::TrimBlanks(text);
  if (platform::NamesEqual(trimmed, "True")) return true;
  if (platform::NamesEqual(trimmed, "False")) return false;
  // Any number other than zero counts as true, so "-1" and "1" mean the same.
  const std::optional<double> number = platform::ParseNumber(trimmed);
  if (!number) platform::RaiseTypeMismatch();
  return *number != 0;
}

std::string ApplyQuitarCeros(const std::string& tis, bool quitarCeros) {
  if (!quitarCeros) return tis;
  // The trip through a number drops the leading zeros: "000123" becomes "123".
  return std::to_string(platform::ToLong(std::string_view(tis)));
}

std::vector<std::string> ExtractTis(const std::string& subject, const std::string& grupo,
                                    const std::string& identificador) {
  std::vector<std::string> found;
  // With grupo "CN" and identificador "TIS", the part "CN=X - TIS 00123" has the value "X - TIS
  // 00123". Its second dash piece is " TIS 00123", whose words are "TIS" and "00123", so "00123"
  // is kept.
  for (const std::string& part : Split(subject, ',')) {
    if (part.find(grupo) == std::string::npos) continue;
    // Takes only what stands between the first and second "=", so a value that holds "=" itself is
    // cut there.
    const std::string value = At(Split(part, '='), 1);
    for (const std::string& piece : Split(value, '-')) {
      if (piece.find(identificador) == std::string::npos) continue;
      found.push_back(At(Words(piece), 1));
      break;
    }
  }
  return found;
}

bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x20 || lead == 0x7F) return true;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Two-byte leads start at 0xC2 because 0xC0 and 0xC1 could only encode ASCII in overlong form.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // The length is checked here, before the loop below reads the following bytes.
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return true;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // C3 91 that gives 3, and the next byte makes it 0xD1.
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return true;
      c = (c << 6) | (next & 0x3F);
    }
    // An overlong form could hide a control character behind longer bytes, so it is refused. The
    // two-byte case was settled by the lead.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0x80 && c <= 0x9F)) return true;
    i += length;
  }
  return false;
}

std::string BytesToText(std::string_view bytes) {
  // 0x80 to 0x9F of Windows-1252; 0 marks the five bytes it leaves undefined.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    char32_t c = byte;
    // Byte 0x80 becomes 0x20AC, written as E2 82 AC. Bytes outside this range already equal their
    // code point.
    if (byte >= 0x80 && byte <= 0x9F) c = kHigh[byte - 0x80] ? kHigh[byte - 0x80] : byte;
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace initiator
