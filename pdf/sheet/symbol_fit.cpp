#include "pdf/sheet/symbol_fit.h"

#include <algorithm>

#include "pdf/barcode/barcode_font.h"
#include "pdf/sheet/slot_layout.h"

namespace pdf::sheet {
namespace {

constexpr double kHalfLine = slot::kLineWidth / 2.0;
constexpr double kPointsPerUnit = double(slot::kSymbolFontSize) / barcode::kUnitsPerEm;
constexpr double kModule = barcode::kModuleUnits * kPointsPerUnit;
constexpr double kBarHeight = barcode::kBarUnits * kPointsPerUnit;
constexpr int kCodewordModules = 17;

// A row's text box puts its first baseline one font size below its top, and
// the bars stand on the baseline.
double Baseline(int k) { return slot::kSymbolTop + slot::kRowPitch * k + slot::kSymbolFontSize; }

// The four lines of a bordered box, each centred on the box's edge.
void AddBorder(std::vector<Area>& painted, double left, double top, double width, double height) {
  const double right = left + width, bottom = top + height;
  painted.push_back({left - kHalfLine, top - kHalfLine, right + kHalfLine, top + kHalfLine});
  painted.push_back({left - kHalfLine, bottom - kHalfLine, right + kHalfLine, bottom + kHalfLine});
  painted.push_back({left - kHalfLine, top - kHalfLine, left + kHalfLine, bottom + kHalfLine});
  painted.push_back({right - kHalfLine, top - kHalfLine, right + kHalfLine, bottom + kHalfLine});
}

}  // namespace

std::vector<std::string> SymbolRows(const std::string& glyphRows) {
  std::vector<std::string> rows;
  for (std::size_t at = glyphRows.find('+'); at != std::string::npos;) {
    const std::size_t next = glyphRows.find('+', at + 1);
    rows.push_back(glyphRows.substr(at, next - at));
    at = next;
  }
  return rows;
}

std::vector<Area> PaintedNearTheSymbol(int identifierModules) {
  std::vector<Area> painted;
  painted.push_back({double(slot::kRuleLeft), slot::kRuleY - kHalfLine, double(slot::kRuleRight),
                     slot::kRuleY + kHalfLine});
  for (std::int16_t left : slot::kBoxLefts)
    AddBorder(painted, left, slot::kHeight + slot::kBoxRowTop, slot::kBoxWidth, slot::kBoxHeight);
  painted.push_back(IdentifierBars(identifierModules));
  return painted;
}

Area IdentifierBars(int identifierModules) {
  // One line per module, bars and spaces alike, then the quiet zone: each
  // centred on its x, the next one line width on.
  const int lines = identifierModules + slot::kQuietZone;
  return {slot::kIdentifierBarsLeft - kHalfLine, double(slot::kIdentifierBarsTop),
          slot::kIdentifierBarsLeft + lines * slot::kLineWidth - kHalfLine,
          double(slot::kIdentifierBarsTop + slot::kBarHeight)};
}

Area RowBars(int k, int columns) {
  const double baseline = Baseline(k);
  // From the start pattern's first bar to the stop pattern's last, the two
  // blank modules at either end left out.
  return {slot::kSymbolLeft + 2 * kModule, baseline - kBarHeight,
          slot::kSymbolLeft + (barcode::RowModules(columns) - 2) * kModule, baseline};
}

double ClearBandOfRow(int k, int rows, int columns, const std::vector<Area>& painted) {
  const Area bars = RowBars(k, columns);
  // Where a neighbour's bars lie over this row's, the two patterns mix.
  const double top = k > 1 ? RowBars(k - 1, columns).bottom : bars.top;
  const double bottom = k < rows ? RowBars(k + 1, columns).top : bars.bottom;
  std::vector<Area> across;
  for (const Area& a : painted)
    if (a.left < bars.right && a.right > bars.left && a.top < bottom && a.bottom > top) across.push_back(a);
  std::sort(across.begin(), across.end(), [](const Area& a, const Area& b) { return a.top < b.top; });
  double best = 0, from = top;
  for (const Area& a : across) {
    best = std::max(best, std::min(a.top, bottom) - from);
    from = std::max(from, a.bottom);
  }
  return std::max(best, bottom - from);
}

int LostCodewords(int rows, int columns, int identifierModules) {
  const std::vector<Area> painted = PaintedNearTheSymbol(identifierModules);
  const int cells = columns + 2;  // the two row indicators and the data columns
  int lost = 0;
  for (int k = 1; k <= rows; ++k) {
    const Area bars = RowBars(k, columns);
    std::vector<bool> crossed(static_cast<std::size_t>(cells), false);
    for (const Area& a : painted) {
      if (ClearBandOfRow(k, rows, columns, {a}) >= kMinClearBand) continue;
      // Cell c spans modules 17 (c + 1) to 17 (c + 2) from the start pattern's first bar.
      for (int c = 0; c < cells; ++c) {
        const double left = bars.left + kCodewordModules * (c + 1) * kModule;
        if (a.left < left + kCodewordModules * kModule && a.right > left) crossed[static_cast<std::size_t>(c)] = true;
      }
    }
    const bool placed = !crossed.front() || !crossed.back();
    for (int c = 1; c <= columns; ++c) lost += !placed || crossed[static_cast<std::size_t>(c)] ? 1 : 0;
  }
  return lost;
}

bool RowsReadInTheSlot(const barcode::Pdf417Shape& shape, int identifierModules) {
  return LostCodewords(shape.rows, shape.columns, identifierModules) <= CorrectableCodewords(shape.level);
}

}  // namespace pdf::sheet
