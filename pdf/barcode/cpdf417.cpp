#include "pdf/barcode/cpdf417.h"

#include "pdf/barcode/cp1252.h"
#include "pdf/barcode/pdf417.h"

namespace barcode {

const platform::ClassInfo& cPDF417::Class() const {
  static const auto info = platform::ClassInfo::Of<cPDF417>("cPDF417").Method("CodigoPDF", &cPDF417::CodigoPDF);
  return info;
}

platform::Variant cPDF417::CodigoPDF(std::string texto) {
  // A lowered level still gives rows; every other report gives "".
  return platform::Variant(Pdf417Rows(Utf8ToCp1252(texto)));
}

}  // namespace barcode
