// What the barcode tests share: drawing symbols the way the sheet does, reading
// them back with the zxing decoder, and the zint command line as a second encoder.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace barcode_test {

using ModuleRow = std::vector<bool>;  // true = bar

// A module-width string ("2112...") as modules, bar first.
ModuleRow WidthsToModules(std::string_view widths);

// The bytes zxing reads from a Code 128 module-width string drawn with quiet
// zones; nullopt when it reads nothing.
std::optional<std::string> DecodeCode128(std::string_view widths);

// The glyphs of the barcode font as FreeType reads them from the font file:
// per character (looked up at 0xF000 + code in the symbol map, as a PDF viewer
// does for a symbolic TrueType font), the modules its advance covers and its bars.
class FontGlyphs {
 public:
  explicit FontGlyphs(std::span<const unsigned char> fontFile);

  // Modules of one character; throws when a glyph draws anything but module-wide bars.
  const ModuleRow& Of(char c) const;
  // The glyph rows as the sheet draws them: split at each "+", every piece
  // drawn as "+" and the piece, its line end included.
  std::vector<ModuleRow> Draw(std::string_view glyphRows) const;

 private:
  std::map<char, ModuleRow> glyphs_;
};

// The bytes zxing reads from drawn PDF417 rows; nullopt when it reads nothing.
std::optional<std::string> DecodePdf417(const std::vector<ModuleRow>& rows);

// Runs a program (no shell) and gives its standard output; throws when it fails.
std::string RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// The rows of `zint --dump` as modules (each row as long as `width`).
std::vector<ModuleRow> ZintDump(const std::vector<std::string>& options, std::string_view data, std::size_t width);

}  // namespace barcode_test
