/*
 * Encodes text as Code 128, either as bars drawn on an automation surface or as a character string
 * with a start value, a checksum modulo 103 and a closing value. Both ways look characters up in a
 * table of codes, values and patterns, which the constructor fills and a caller may replace. Index
 * keeps a lookup over that table and renews it when the table changes. GenerarBarras draws the
 * widths that Barras returns, while Texto builds its string directly. AsignarFuente must accept a
 * font before PonerFuente can select it on an object.
 */
#include "pdf/barcode/barcode128.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "pdf/barcode/code128.h"
#include "pdf/barcode/font_config.h"
#include "pdf/barcode/cp1252.h"
#include "pdf/barcode/table_index.h"
#include "platform/text.h"

namespace barcode {
namespace {

constexpr const char* kSource = "BarCode128";
constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kWhite = 0xFFFFFF;

platform::Variant Position(int position) { return platform::Variant(static_cast<std::int32_t>(position)); }

// Font names match without regard to case or outer blanks, so " arial" equals "Arial".
bool SameFontName(std::string_view a, std::string_view b) {
  return platform::text::EqualNoCase(platform::text::Trim(a, " "), platform::text::Trim(b, " "));
}

// Reads up to two digits from position i, which must lie inside the text: "42" gives 42, "4x" or a
// final "4" gives 4, and "x4" gives 0.
int PairValue(std::string_view text, std::size_t i) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(text[i])) return 0;
  if (i + 1 < text.size() && digit(text[i + 1])) return (text[i] - '0') * 10 + (text[i + 1] - '0');
  return text[i] - '0';
}

}  // namespace

BarCode128::BarCode128() : tabla_(std::make_shared<colC128>()) { InicializarTabla(); }

const platform::ClassInfo& BarCode128::Class() const {
  static const auto info = platform::ClassInfo::Of<BarCode128>("BarCode128")
                               .Method("GenerarBarras", &BarCode128::GenerarBarras)
                               .Method("GenerarBarrasImpresora", &BarCode128::GenerarBarrasImpresora)
                               .Method("Barras", &BarCode128::Barras)
                               .Method("PonerFuente", &BarCode128::PonerFuente)
                               .Method("AsignarFuente", &BarCode128::AsignarFuente)
                               .Get("fuente", &BarCode128::fuente)
                               .Method("Texto", &BarCode128::Texto)
                               .Method("InicializarTabla", &BarCode128::InicializarTabla)
                               .Property("Tabla", &BarCode128::Tabla, &BarCode128::SetTabla);
  return info;
}

const colC128& BarCode128::Table() const {
  // The table is a writable property and may have been set to null.
  if (!tabla_) platform::Raise(platform::err::kObjectVariableNotSet, kSource);
  return *tabla_;
}

// Adds the entries in value order, so in a table that starts empty the value n stands at position
// n + 1, positions being counted from 1.
void BarCode128::InicializarTabla() {
  if (!tabla_) platform::Raise(platform::err::kObjectVariableNotSet, kSource);
  for (int value = 0; value < static_cast<int>(kCode128Patterns.size()); ++value) {
    // Values 0 to 94 stand for the printable ASCII characters from 32 to 126: value 33 is
    // character 65, "A". Higher values have no character of their own and get an empty one.
    std::string character = value <= 94 ? std::string(1, static_cast<char>(value + 32)) : std::string();
    auto entry = tabla_->Add(std::move(character), std::nullopt);
    entry->SetPatron(std::string(kCode128Patterns[static_cast<std::size_t>(value)]));
    entry->SetValor(static_cast<std::int16_t>(value));
  }
}

// The index is kept between calls because building it for each text would repeat the same work; it
// is replaced once it no longer belongs to the current table.
const Code128TableIndex& BarCode128::Index() const {
  const colC128& table = Table();
  if (!index_ || !index_->Indexes(&table)) index_ = std::make_shared<Code128TableIndex>(tabla_);
  return *index_;
}

// Returns the bar and space widths as digits. The text is converted first so that each character
// is one byte for the encoder. Set B is the default here, whereas Texto defaults to A.
std::string BarCode128::Barras(std::string texto, std::optional<eTipoDeCodigo128> codificacion) {
  const Code128TableIndex& table = Index();
  const auto set = static_cast<Code128Set>(codificacion.value_or(cC128_B));
  return Code128Modules(Utf8ToCp1252(texto), set, table);
}

// Draws one vertical line per module, step units apart. A position that is missing or -1 is taken
// from the surface, and y then also returns the top that was used. The width of the whole symbol
// is the sum of the digits from Barras plus 20 quiet modules, times step.
bool BarCode128::GenerarBarras(std::string texto, platform::ObjectRef dc,
                               std::optional<eTipoDeCodigo128> codificacion, std::optional<double> x,
                               platform::Variant* y, std::optional<double> densidad, std::optional<double> alto,
                               std::optional<bool> imprimirTexto, std::optional<std::string> fuente,
                               std::optional<std::int16_t> tamano) {
  if (!dc) platform::Raise(platform::err::kObjectVariableNotSet, kSource);
  const double step = densidad.value_or(15);
  const double height = alto.value_or(250);

  try {
    dc->Put("DrawWidth", platform::Variant(std::int16_t{1}));
  } catch (const platform::Error&) {
    // A surface without a line width draws with its own.
  }
  double top = y ? y->ToDouble() : -1;
  if (top == -1) {
    top = dc->Get("CurrentY").ToDouble();
    if (y) *y = platform::Variant(top);
  }
  double left = x.value_or(-1);
  if (left == -1) left = dc->Get("CurrentX").ToDouble();

  left += 10 * step;  // leading quiet zone
  auto line = [&](std::int32_t colour) {
    dc->Call("Line", left, top, left, top + height, colour);
    left += step;
  };
  // Encoding comes before the first line, so a text that cannot be encoded leaves nothing drawn.
  // Barras gets a copy because texto may still be printed below.
  const std::string modules = Barras(texto, codificacion);
  for (std::size_t p = 0; p < modules.size(); ++p) {
    const int width = modules[p] >= '0' && modules[p] <= '9' ? modules[p] - '0' : 0;
    // Even positions are bars and odd ones spaces: "212" draws two black lines, one white and two
    // black.
    for (int k = 0; k < width; ++k) line(p % 2 == 0 ? kBlack : kWhite);
  }
  for (int k = 0; k < 10; ++k) line(kWhite);  // trailing quiet zone

  if (imprimirTexto.value_or(false)) {
    dc->Put("FontName", platform::Variant(fuente.value_or("System")));
    dc->Put("FontSize", platform::Variant(tamano.value_or(std::int16_t{4})));
    dc->Put("CurrentY", platform::Variant(top + height));
    const double textWidth = dc->Call("TextWidth", texto).ToDouble();
    dc->Put("CurrentX", platform::Variant(10 * step + (left - textWidth) / 2));
    dc->Call("Print", texto);
  }
  return true;
}

// Always raises. The member stays callable so that callers get an error that names the
// alternative.
bool BarCode128::GenerarBarrasImpresora(std::string, std::optional<eTipoDeCodigo128>, std::optional<double>,
                                        std::optional<double>, std::optional<double>, std::optional<double>,
                                        std::optional<bool>, std::optional<std::string>,
                                        std::optional<std::int16_t>) {
  platform::Raise(platform::err::kPrinterError, kSource,
                  "Este sistema no tiene objeto impresora: dibuje el código con GenerarBarras sobre una superficie.");
}

// Looks for the accepted font in the object's own list and selects it. No object, an error from
// the object and a font that is not listed all give false.
bool BarCode128::PonerFuente(platform::ObjectRef objeto) {
  try {
    if (!objeto) return false;
    const std::int32_t count = objeto->Get("FontCount").ToLong();
    for (std::int32_t i = 0; i < count; ++i) {
      if (SameFontName(objeto->Get("Fonts", i).ToString(), fuente_)) {
        objeto->Put("FontName", platform::Variant(fuente_));
        return true;
      }
    }
  } catch (const platform::Error&) {
    return false;
  }
  return false;
}

// Accepts a font only if fontconfig lists a family of that name; otherwise the font set before
// stays in force.
bool BarCode128::AsignarFuente(std::string fuente) {
  LoadFontConfig();
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* families = FcObjectSetBuild(FC_FAMILY, nullptr);
  // An empty pattern matches every font, and the object set limits the result to family names.
  FcFontSet* fonts = pattern && families ? FcFontList(nullptr, pattern, families) : nullptr;
  bool found = false;
  for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
    FcChar8* family = nullptr;
    // A font can carry several family names, so each is tried until the index runs past the last.
    // The string belongs to the font set and must not be freed or used after the set is destroyed.
    for (int k = 0; !found && FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
      found = SameFontName(reinterpret_cast<const char*>(family), fuente);
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (families) FcObjectSetDestroy(families);
  if (pattern) FcPatternDestroy(pattern);
  if (found) fuente_ = std::move(fuente);
  return found;
}

// Output order is start, data, checksum, closing value. Work is done on single CP1252 bytes and
// converted to UTF-8 only at the end, so byte values above 127 come out as valid characters.
std::string BarCode128::Texto(std::string frase, std::optional<eTipoDeCodigo128> clase) {
  const int kind = clase.value_or(cC128_A);
  const std::string text = Utf8ToCp1252(frase);
  const int start = kind >= cC128_A && kind <= cC128_C ? 202 + kind : 0;
  std::string out(1, static_cast<char>(start));
  // The start value enters the sum without a weight.
  std::int64_t sum = start;
  // As in the encoder, each weighted value is a 16-bit integer and the sum a 32-bit one.
  auto weigh = [&sum](std::int64_t value, std::size_t position) {
    // The 64-bit product lets the limits be tested before anything wraps. With "~", value 94,
    // position 348 gives 32712 and passes, while position 349 gives 32806 and raises the overflow
    // error.
    const std::int64_t product = value * static_cast<std::int64_t>(position);
    if (product > INT16_MAX || product < INT16_MIN) platform::Raise(platform::err::kOverflow);
    sum += product;
    if (sum > INT32_MAX || sum < INT32_MIN) platform::Raise(platform::err::kOverflow);
  };

  if (kind == cC128_A || kind == cC128_B) {
    const Code128TableIndex& table = Index();
    // Set A puts values 0 to 63 in the output and set B values 0 to 94, so "a", value 65, appears
    // only in B.
    const int limit = kind == cC128_A ? 64 : 95;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int value = table.ValueOfCode(text[i]);
      if (value >= 0 && value < limit) out += text[i];
      weigh(value, i + 1);
    }
  } else if (kind == cC128_C) {
    const Code128TableIndex& table = Index();
    // Digits are taken in pairs: "12345" is read as 12, 34 and 5.
    for (std::size_t i = 0; i < text.size(); i += 2) {
      const int number = PairValue(text, i);
      out += Utf8ToCp1252(table.CodeAt(number + 1));
      weigh(number, i + 1);
    }
  }
  // In C++ the remainder of a negative sum is negative, so 103 is added and the remainder taken
  // again: -5 becomes 98.
  out += static_cast<char>((sum % 103 + 103) % 103);
  out += static_cast<char>(106);
  return Cp1252ToUtf8(out);
}

// Scans from position 1 and returns the value of the first entry with this code, or -1 when none
// has it. Null entries are passed over.
int BarCode128::ValorDeCodigo(const std::string& codigo) const {
  const colC128& table = Table();
  for (std::int32_t position = 1; position <= table.Count(); ++position) {
    auto entry = table.Item(Position(position));
    if (entry && entry->Codigo() == codigo) return entry->Valor();
  }
  return -1;
}

// The same scan for the pattern; a code that is not in the table gives an empty string, not an
// error.
std::string BarCode128::PatronDeCodigo(const std::string& codigo) const {
  const colC128& table = Table();
  for (std::int32_t position = 1; position <= table.Count(); ++position) {
    auto entry = table.Item(Position(position));
    if (entry && entry->Codigo() == codigo) return entry->Patron();
  }
  return {};
}

}  // namespace barcode
