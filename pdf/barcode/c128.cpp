/*
 * Keeps one edit counter for the whole process, raised by every setter of a symbol character, and
 * offers the three properties to callers by name.
 */
#include "pdf/barcode/c128.h"

#include <atomic>

namespace barcode {
namespace {
// Relaxed order keeps each increment whole but orders no other memory.
std::atomic<std::uint64_t> tableEdits{0};
}  // namespace

std::uint64_t Code128TableEdits() { return tableEdits.load(std::memory_order_relaxed); }
void NoteCode128TableEdit() { tableEdits.fetch_add(1, std::memory_order_relaxed); }

const platform::ClassInfo& C128::Class() const {
  static const auto info = platform::ClassInfo::Of<C128>("C128")
                               .Property("Patrón", &C128::Patron, &C128::SetPatron)
                               .Property("Valor", &C128::Valor, &C128::SetValor)
                               .Property("Código", &C128::Codigo, &C128::SetCodigo);
  return info;
}

}  // namespace barcode
