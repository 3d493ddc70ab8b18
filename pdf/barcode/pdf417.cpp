// The PDF417 encoder from text to glyph rows, top to bottom: blocks, compaction,
// level and columns, padding and length descriptor, error correction, rows.
#include "pdf/barcode/pdf417.h"

#include <cmath>

#include "pdf/barcode/pdf417_internal.h"

namespace barcode {
namespace {

using namespace pdf417;

int ErrorCodewordCount(int level) { return 2 << level; }

int LevelFor(std::size_t dataCodewords) {
  if (dataCodewords < 41) return 2;
  if (dataCodewords < 161) return 3;
  if (dataCodewords < 321) return 4;
  return 5;
}

int RoundHalfEven(double x) {
  double floor = std::floor(x);
  double fraction = x - floor;
  int whole = static_cast<int>(floor);
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
}

// Columns for a symbol of `total` codewords, aiming at a symbol about as tall as wide.
int ColumnsFor(int total) {
  int columns = RoundHalfEven((std::sqrt(204.0 * total + 4761.0) - 69.0) / (34.0 / 1.3));
  return columns == 0 ? 1 : columns;
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The glyph letters of one codeword: its modules 2-16 as three groups of five.
// Module 1, always a bar, and module 17, always a space, are drawn by the "*" around them.
void AppendGlyphs(int cluster, int codeword, std::string& out) {
  const std::uint32_t pattern = kClusterPatterns[static_cast<std::size_t>(cluster)][static_cast<std::size_t>(codeword)];
  for (int group = 0; group < 3; ++group) out += kGlyphAlphabet[(pattern >> (11 - 5 * group)) & 0x1F];
}

}  // namespace

Pdf417Symbol EncodePdf417(std::string_view text) {
  Pdf417Symbol symbol;
  if (text.empty()) {
    symbol.status = Pdf417Status::EmptyText;
    return symbol;
  }

  const std::vector<Block> blocks = SplitIntoBlocks(text);
  std::vector<int> data = Compact(text, blocks);
  const int n = static_cast<int>(data.size());

  // The columns follow the level first chosen; only the level gives way when the symbol is too big.
  int level = LevelFor(data.size());
  const int columns = ColumnsFor(n + 1 + ErrorCodewordCount(level));
  for (; level > 0; --level) {
    const int total = n + 1 + ErrorCodewordCount(level);
    if (columns * CeilDiv(total, columns) <= kMaxCodewords) break;
    symbol.status = Pdf417Status::LevelLowered;
  }
  if (level == 0) {
    symbol.status = Pdf417Status::TooLarge;
    return symbol;
  }

  // Padding fills the last row, and makes at least three rows.
  const int total = n + 1 + ErrorCodewordCount(level);
  int padding = total / columns >= 3 ? (columns - total % columns) % columns : 3 * columns - total;
  data.insert(data.end(), static_cast<std::size_t>(padding), kPadding);

  symbol.codewords.reserve(static_cast<std::size_t>(total + padding));
  symbol.codewords.push_back(static_cast<int>(data.size()) + 1);  // length descriptor counts itself
  symbol.codewords.insert(symbol.codewords.end(), data.begin(), data.end());
  const std::vector<int> ecc = ErrorCorrection(symbol.codewords, level);
  symbol.codewords.insert(symbol.codewords.end(), ecc.begin(), ecc.end());

  symbol.level = level;
  symbol.columns = columns;
  symbol.rows = static_cast<int>(symbol.codewords.size()) / columns;
  return symbol;
}

std::vector<int> Pdf417RowCodewords(const Pdf417Symbol& symbol, int row) {
  // Row indicators tell a reader the rows, the level and the columns, a third each, by cluster.
  const int base = 30 * (row / 3);
  const int rowsPart = (symbol.rows - 1) / 3;
  const int levelPart = 3 * symbol.level + (symbol.rows - 1) % 3;
  const int columnsPart = symbol.columns - 1;
  int left = 0, right = 0;
  switch (row % 3) {
    case 0: left = rowsPart; right = columnsPart; break;
    case 1: left = levelPart; right = rowsPart; break;
    default: left = columnsPart; right = levelPart; break;
  }
  std::vector<int> out{base + left};
  auto first = symbol.codewords.begin() + static_cast<std::ptrdiff_t>(row) * symbol.columns;
  out.insert(out.end(), first, first + symbol.columns);
  out.push_back(base + right);
  return out;
}

std::string Pdf417GlyphRows(const Pdf417Symbol& symbol) {
  std::string out;
  if (symbol.codewords.empty()) return out;
  out.reserve(static_cast<std::size_t>(symbol.rows) * (4 * static_cast<std::size_t>(symbol.columns) + 13));
  for (int row = 0; row < symbol.rows; ++row) {
    out += "+*";
    for (int codeword : Pdf417RowCodewords(symbol, row)) {
      AppendGlyphs(row % 3, codeword, out);
      out += '*';
    }
    out += "-\r\n";
  }
  return out;
}

std::string Pdf417Rows(std::string_view text, Pdf417Status* status) {
  const Pdf417Symbol symbol = EncodePdf417(text);
  if (status) *status = symbol.status;
  return Pdf417GlyphRows(symbol);
}

}  // namespace barcode
