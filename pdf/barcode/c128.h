// One symbol character of the published Code 128 table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation.h"

namespace barcode {

// Counts every change to any symbol character or table, so that an encoder can
// tell that the table it indexed is still the same.
std::uint64_t Code128TableEdits();
void NoteCode128TableEdit();

class C128 : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  // Bar and space widths, bar first.
  std::string Patron() const { return patron_; }
  void SetPatron(std::string value) {
    patron_ = std::move(value);
    NoteCode128TableEdit();
  }
  // Symbol value 0-106.
  std::int16_t Valor() const { return valor_; }
  void SetValor(std::int16_t value) {
    valor_ = value;
    NoteCode128TableEdit();
  }
  // The code set B character, "" where there is none.
  std::string Codigo() const { return codigo_; }
  void SetCodigo(std::string value) {
    codigo_ = std::move(value);
    NoteCode128TableEdit();
  }

 private:
  std::string patron_;
  std::int16_t valor_ = 0;
  std::string codigo_;
};

}  // namespace barcode
