// The barcode font "Code PDF417", carried inside the module: its PDF417 rows are
// text in this font, which must be installed where the sheet is shown.
#pragma once

#include <span>
#include <string_view>

namespace barcode {

// The complete TrueType file, made by gen_font.py at build time.
std::span<const unsigned char> BarcodeFontFile();

// The name the file is written and installed under.
inline constexpr std::string_view kBarcodeFontFileName = "pdffont.ttf";
inline constexpr std::string_view kBarcodeFontFamily = "Code PDF417";

// The glyphs as gen_font.py draws them: a module is kModuleUnits wide and
// every bar kBarUnits tall, from the baseline up, in an em of kUnitsPerEm.
inline constexpr int kUnitsPerEm = 2048;
inline constexpr int kModuleUnits = 200;
inline constexpr int kBarUnits = 600;

// The modules of a glyph row of `columns` data columns: two blank modules,
// the start pattern, two row indicators and the data codewords of 17
// modules each, the stop pattern, two blank modules.
constexpr int RowModules(int columns) { return 73 + 17 * columns; }

}  // namespace barcode
