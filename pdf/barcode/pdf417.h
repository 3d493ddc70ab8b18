// PDF417 (ISO/IEC 15438): text to rows of glyphs of the "Code PDF417" font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace barcode {

// The encoder's own report besides its rows.
enum class Pdf417Status : int {
  Ok = 0,
  EmptyText = 1,     // nothing to encode
  TooLarge = 2,      // more than 928 codewords even at level 1
  LevelLowered = 10  // the level was lowered to make the symbol fit; the symbol is still there
};

// A symbol before it is drawn: empty codewords when the text cannot be encoded.
struct Pdf417Symbol {
  std::vector<int> codewords;  // length descriptor, data, padding, error correction
  int level = 0;               // error-correction level, 1-5
  int columns = 0;             // data columns
  int rows = 0;
  Pdf417Status status = Pdf417Status::Ok;
};

// Chooses the compaction modes, the level and the columns for `text`
// (Windows-1252 bytes) and computes the error correction.
Pdf417Symbol EncodePdf417(std::string_view text);

// Row r as it is drawn: left row indicator, that row's codewords, right row indicator.
std::vector<int> Pdf417RowCodewords(const Pdf417Symbol& symbol, int row);

// The rows as glyphs of "Code PDF417": per row "+*", then three letters and "*"
// for every codeword of Pdf417RowCodewords, then "-", CR, LF. Empty for an empty symbol.
std::string Pdf417GlyphRows(const Pdf417Symbol& symbol);

// Both steps: the glyph rows of `text`, or "" when it cannot be encoded.
std::string Pdf417Rows(std::string_view text, Pdf417Status* status = nullptr);

}  // namespace barcode
