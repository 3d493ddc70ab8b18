#include "pdf/sheet/symbol_fit.h"

namespace pdf::sheet {

bool SymbolFitsItsSlot(std::string_view rows) {
  // Every row has the same length: "+*", the two indicators and the data
  // columns at four letters each, "-" and CR LF.
  const std::size_t rowLength = rows.find('\n') + 1;
  if (rowLength == 0 || rowLength < 13 || rows.size() % rowLength != 0) return false;
  const std::size_t columns = (rowLength - 5) / 4 - 2;
  return columns <= kMaxSymbolColumns && rows.size() / rowLength <= kMaxSymbolRows;
}

}  // namespace pdf::sheet
