// PDF417 (ISO/IEC 15438): text to rows of glyphs of the "Code PDF417" font.
#pragma once

#include <optional>
#include <span>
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

// What a reader learns from a symbol's row indicators.
struct Pdf417Shape {
  int rows = 0;
  int columns = 0;  // data columns
  int level = 0;    // error-correction level
};

// The shape of glyph rows cut one row to a text ("+*...-", its CR LF or not),
// read from the indicators of the first two rows as a reader reads them;
// nullopt when the texts are not the rows of one symbol or their indicators
// disagree with them.
std::optional<Pdf417Shape> ReadPdf417Shape(std::span<const std::string> rows);

}  // namespace barcode
