// The texts a dispensing sheet derives from one request: the payload of its
// PDF417 symbol and the regime letter of its identifier.
#pragma once

#include <cstdint>
#include <string>

namespace pdf::sheet {

// The request's members the payload repeats, as they stand ("" when empty).
struct PayloadFields {
  std::string fechaPrescripcion;
  std::string codigoColegiadoPrescriptor;
  std::string codigoDispensado;
  std::string envasesDispensados;
  std::string tis;  // the batch's first request's
};

// Ten fields joined by "|": an empty member stands as its zeros, the TIS is
// padded with "0" in front to nine characters (a longer one stays whole).
std::string DispensationPayload(const PayloadFields& fields);

// "T" for a worker's prescription (0), "P" for a pensioner's (1), "O" for any other.
std::string RegimeLetter(std::int32_t regimenReceta);

}  // namespace pdf::sheet
