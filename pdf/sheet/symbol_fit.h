// Whether a request's PDF417 symbol can be read where the sheet draws it.
//
// The rows go into the slot's box at x 300, 200 points wide, row k at
// b + 170 + 2k, and the slot's rule crosses the page at b + 240. A row of c
// data columns is (73 + 17c) modules of 0.78125 points: up to 10 columns it
// fits the box, beyond it the layout would carry the row's end to a line of
// its own. Row k's bars reach down to b + 178 + 2k: up to 30 rows the symbol
// ends above the rule; a taller one is crossed by it. Neither reads back.
#pragma once

#include <string_view>

namespace pdf::sheet {

inline constexpr int kMaxSymbolColumns = 10;
inline constexpr int kMaxSymbolRows = 30;

// `rows` as the PDF417 encoder gives them: "+*", per codeword three letters
// and "*", "-", CR LF for every row.
bool SymbolFitsItsSlot(std::string_view rows);

}  // namespace pdf::sheet
