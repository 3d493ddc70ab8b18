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
  std::string Patrón() const { return patrón_; }
  void SetPatrón(std::string value) {
    patrón_ = std::move(value);
    NoteCode128TableEdit();
  }
  // Symbol value 0-106.
  std::int16_t Valor() const { return valor_; }
  void SetValor(std::int16_t value) {
    valor_ = value;
    NoteCode128TableEdit();
  }
  // The code set B character, "" where there is none.
  std::string Código() const { return código_; }
  void SetCódigo(std::string value) {
    código_ = std::move(value);
    NoteCode128TableEdit();
  }

 private:
  std::string patrón_;
  std::int16_t valor_ = 0;
  std::string código_;
};

}  // namespace barcode
