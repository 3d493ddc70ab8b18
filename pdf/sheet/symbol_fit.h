// Whether a request's PDF417 symbol reads where the sheet draws it, decided
// from the drawing itself rather than from a size.
//
// A reader takes a row along a line across it. Rows are kRowPitch apart and
// a little taller, so neighbours overlap; what else the sheet paints near the
// symbol is the slot's rule, the next slot's bordered boxes (counted always,
// so a request reads or not wherever it stands in the batch) and the
// identifier's Code 128 with its white quiet zone.
//
// Something painted that leaves a row a clear band (kMinClearBand, its
// neighbours' overlap taken out) costs that row nothing: the one-point rule
// across the 2-point rows, the boxes' top line. Anything else (a box's side,
// the identifier's bars) loses the row's codewords it covers. The start and
// stop patterns cost nothing, for a reader finds a row from either end, and
// neither does one row indicator while the row's other one is clear: the
// indicators give a row its number and the symbol's shape, and either does.
// A row that loses both is lost whole. A lost codeword is an error at a
// place the reader does not know, and each costs two of the symbol's
// 2^(level+1) correction codewords: the symbol reads while the codewords lost
// over all its rows are at most half of them. A box's one-point side is
// taken to lose every codeword it meets, though it spoils one only where it
// falls on a space: the check errs towards refusing.
//
// Each row must also be one line in its text box: a row wider than the box
// would be split by the text layout, its end drawn a line lower, over the
// rows below. That is decided by the layout itself, where the rows are drawn.
#pragma once

#include <string>
#include <vector>

#include "pdf/barcode/pdf417.h"

namespace pdf::sheet {

// A rectangle of the page, points top-down, for a slot at offset 0.
struct Area {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The band a row keeps clear must be at least half the rows' pitch tall.
inline constexpr double kMinClearBand = 1.0;

// What the sheet paints, black or white, in and below a slot that can meet
// its symbol, for an identifier barcode of `identifierModules` modules.
std::vector<Area> PaintedNearTheSymbol(int identifierModules);

// Where the identifier's Code 128 of `identifierModules` modules paints its
// lines, spaces and quiet zone included: one of the areas above.
Area IdentifierBars(int identifierModules);

// The bars of row `k` (from 1) of a symbol of `columns` data columns, from
// the start pattern's first bar to the stop pattern's last.
Area RowBars(int k, int columns);

// The tallest band of row `k` of `rows` that neither its neighbours' bars nor
// `painted` cross anywhere across the row.
double ClearBandOfRow(int k, int rows, int columns, const std::vector<Area>& painted);

// The codewords a reader loses over all the rows of a symbol of `rows` ×
// `columns`, beside an identifier barcode of `identifierModules` modules.
int LostCodewords(int rows, int columns, int identifierModules);

// The most codewords a symbol of error-correction `level` may lose and read.
constexpr int CorrectableCodewords(int level) { return (2 << level) / 2; }

// The encoder's glyph rows cut at every plus sign, each row again opening
// with it: the rows as the sheet draws them, one text box each.
std::vector<std::string> SymbolRows(const std::string& glyphRows);

// The symbol of `shape` reads beside an identifier barcode of
// `identifierModules` modules: it loses no more than it corrects.
bool RowsReadInTheSlot(const barcode::Pdf417Shape& shape, int identifierModules);

}  // namespace pdf::sheet
