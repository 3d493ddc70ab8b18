// A symbol's shape read back from its glyph rows, through the row indicators:
// the first row's left indicator holds (rows - 1) / 3 and its right one
// columns - 1, the second row's left indicator 3 × level + (rows - 1) mod 3.
#include <algorithm>

#include "pdf/barcode/pdf417.h"
#include "pdf/barcode/pdf417_internal.h"

namespace barcode {
namespace {

using namespace pdf417;

// "+*", three letters and "*" per codeword, "-".
constexpr std::size_t kFrameGlyphs = 3;
constexpr std::size_t kCodewordGlyphs = 4;

std::string_view WithoutLineEnd(std::string_view row) {
  if (row.ends_with("\r\n")) row.remove_suffix(2);
  return row;
}

// The codewords of one row, indicators included, in cluster table `cluster`
// (0, 1, 2 for clusters 0, 3, 6); empty when the row is not one of ours.
std::vector<int> RowCodewords(std::string_view row, int cluster) {
  if (row.size() < kFrameGlyphs || !row.starts_with("+*") || !row.ends_with('-') ||
      (row.size() - kFrameGlyphs) % kCodewordGlyphs != 0)
    return {};
  const auto& table = kClusterPatterns[static_cast<std::size_t>(cluster)];
  std::vector<int> codewords;
  for (std::size_t at = 2; at + 1 < row.size(); at += kCodewordGlyphs) {
    if (row[at + 3] != '*') return {};
    // Module 1 is a bar (the "*" before), modules 2-16 the three letters, module 17 a space.
    std::uint32_t pattern = 1u << 16;
    for (std::size_t group = 0; group < 3; ++group) {
      const std::size_t value = kGlyphAlphabet.find(row[at + group]);
      if (value == std::string_view::npos) return {};
      pattern |= static_cast<std::uint32_t>(value) << (11 - 5 * group);
    }
    const auto found = std::find(table.begin(), table.end(), pattern);
    if (found == table.end()) return {};
    codewords.push_back(static_cast<int>(found - table.begin()));
  }
  return codewords;
}

}  // namespace

std::optional<Pdf417Shape> ReadPdf417Shape(std::span<const std::string> rows) {
  if (rows.size() < 3) return std::nullopt;
  const std::size_t length = WithoutLineEnd(rows[0]).size();
  for (const std::string& row : rows)
    if (WithoutLineEnd(row).size() != length) return std::nullopt;
  const std::vector<int> first = RowCodewords(WithoutLineEnd(rows[0]), 0);
  const std::vector<int> second = RowCodewords(WithoutLineEnd(rows[1]), 1);
  if (first.size() < 3 || second.size() != first.size()) return std::nullopt;

  Pdf417Shape shape;
  shape.rows = static_cast<int>(rows.size());
  shape.columns = static_cast<int>(first.size()) - 2;
  const int rowsPart = (shape.rows - 1) / 3, rowsRest = (shape.rows - 1) % 3;
  if (first.front() != rowsPart || first.back() != shape.columns - 1 || second.back() != rowsPart ||
      second.front() < rowsRest || (second.front() - rowsRest) % 3 != 0)
    return std::nullopt;
  shape.level = (second.front() - rowsRest) / 3;
  if (shape.level > 8) return std::nullopt;
  return shape;
}

}  // namespace barcode
