/*
 * Joins a request's texts into the ten-part payload of its PDF417 symbol, with zeros for empty
 * members and for the parts no member supplies, and picks the letter that opens its identifier.
 */
#include "pdf/sheet/payload.h"

namespace pdf::sheet {
namespace {

std::string OrZeros(const std::string& value, std::size_t zeros) {
  return value.empty() ? std::string(zeros, '0') : value;
}

}  // namespace

std::string DispensationPayload(const PayloadFields& f) {
  std::string tis = f.tis;
  // A TIS of six characters gets three zeros, an empty one nine.
  if (tis.size() < 9) tis.insert(0, 9 - tis.size(), '0');
  const std::string fields[] = {
      OrZeros(f.fechaPrescripcion, 8), std::string(32, '0'),
      "000000",                        OrZeros(f.codigoColegiadoPrescriptor, 10),
      "000000",                        "000000",
      std::string(10, '0'),            OrZeros(f.codigoDispensado, 6),
      OrZeros(f.envasesDispensados, 1), tis,
  };
  std::string payload;
  for (const std::string& field : fields) {
    // The first field has at least its zeros, so an empty payload means only that no separator is
    // due yet.
    if (!payload.empty()) payload += '|';
    payload += field;
  }
  return payload;
}

std::string RegimeLetter(std::int32_t regimenReceta) {
  switch (regimenReceta) {
    case 0: return "T";
    case 1: return "P";
    default: return "O";
  }
}

}  // namespace pdf::sheet
