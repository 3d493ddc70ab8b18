// What the encoders ask of a published Code 128 table, answered from one pass
// over it: the table is a collection of objects, too slow to walk for every
// character. The index stays valid while neither the table nor any symbol
// character has been changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/barcode/code128.h"
#include "pdf/barcode/col_c128.h"

namespace barcode {

class Code128TableIndex final : public Code128Table {
 public:
  explicit Code128TableIndex(std::shared_ptr<const colC128> table);

  // True while `table` is the indexed table and nothing was edited since.
  bool Indexes(const colC128* table) const;

  // By the entry's Código in Windows-1252, first entry among values 0..last.
  int FindCharacter(char c, int last) const override;
  // The Patrón of position value + 1; the table's own error when there is none.
  std::string Pattern(int value) const override;
  // The Valor of the first entry whose Código is exactly the character `c`
  // (Windows-1252); -1 when none.
  int ValueOfCode(char c) const;
  // The Código (UTF-8) of a 1-based position; the table's own error when there is none.
  std::string CodeAt(std::int32_t position) const;

 private:
  struct Entry {
    std::string pattern;
    std::string code;
  };
  struct Found {
    std::int32_t position = 0;  // 1-based; 0 when no entry has that character
    int value = -1;
  };
  const Entry& At(std::int32_t position) const;

  std::shared_ptr<const colC128> table_;
  std::uint64_t edits_;
  std::vector<std::optional<Entry>> entries_;  // by position - 1
  std::array<Found, 256> byAnsiCode_{};        // Código converted to Windows-1252
  std::array<int, 256> byExactCode_{};         // Código equal to the character's UTF-8
};

}  // namespace barcode
