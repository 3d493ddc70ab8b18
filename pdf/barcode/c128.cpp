#include "pdf/barcode/c128.h"

namespace barcode {

const platform::ClassInfo& C128::Class() const {
  static const auto info = platform::ClassInfo::Of<C128>("C128")
                               .Property("Patrón", &C128::Patrón, &C128::SetPatrón)
                               .Property("Valor", &C128::Valor, &C128::SetValor)
                               .Property("Código", &C128::Código, &C128::SetCódigo);
  return info;
}

}  // namespace barcode
