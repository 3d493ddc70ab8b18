// Whether a request's PDF417 symbol reads where the sheet draws it, decided
// from the drawing itself rather than from a size.
//
// A reader takes a row along a line across it, so a row reads when some band
// of it, across its whole width, is left clear: no neighbouring row's bars
// (rows are kRowPitch apart and a little taller, so neighbours overlap) and
// nothing else the sheet paints. What the sheet paints where a symbol can
// reach: the slot's rule, the next slot's bordered boxes (counted always, so
// a request reads or not wherever it stands in the batch) and the
// identifier's Code 128 with its white quiet zone. A one-point rule across
// the 2-point rows takes part of two rows and leaves each a band; a box's
// side or the identifier's bars cross the rows they meet from top to bottom.
//
// Each row must also be one line in its text box: a row wider than the box
// would be split by the text layout, its end drawn a line lower, over the
// rows below. That is decided by the layout itself, where the rows are drawn.
#pragma once

#include <vector>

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

// The bars of row `k` (from 1) of a symbol of `columns` data columns, from
// the start pattern's first bar to the stop pattern's last.
Area RowBars(int k, int columns);

// The tallest band of row `k` of `rows` that neither its neighbours' bars nor
// `painted` cross anywhere across the row.
double ClearBandOfRow(int k, int rows, int columns, const std::vector<Area>& painted);

// Every row of a symbol of `rows` × `columns` keeps kMinClearBand clear,
// beside an identifier barcode of `identifierModules` modules.
bool RowsReadInTheSlot(int rows, int columns, int identifierModules);

}  // namespace pdf::sheet
