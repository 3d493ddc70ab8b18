// A dispensing request as the road's tests send it, filled in for one
// identifier and one product; shared by the tests and the second caller process.
#pragma once

#include <string>

#include "platform/automation.h"

namespace roadtest {

inline platform::ObjectRef NewRequest(const std::string& id, const std::string& product, const std::string& password) {
  platform::ObjectRef r = platform::CreateObject("Interface.CPeticionDispensacion");
  r->Put("IDPrescripcion", id);
  r->Put("Importe", "12.50");
  r->Put("ImporteAportacion", "1.25");
  r->Put("IdFarmacia", "F001");
  r->Put("FechaDispensacion", "2024/03/07");
  r->Put("Idioma", "es");
  r->Put("IdUsuario", "U1");
  r->Put("IdFarmaceutico", "PH1");
  r->Put("ClaveUsuario", password);
  r->Put("EnvasesDispensados", "2");
  r->Put("NumeroReceta", "NR-77");
  r->Put("IdProvincia", "48");
  r->Put("CodigoDispensado", product);
  return r;
}

}  // namespace roadtest
