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

}  // namespace barcode
