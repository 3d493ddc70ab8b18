/*
 * Publishes the getters of a prescription by name to automation callers; the setters are left out
 * of the table.
 */
#include "initiator/prescripcion.h"

namespace initiator {

const platform::ClassInfo& CPrescripcion::Class() const {
  using C = CPrescripcion;
  // Built at the first call and shared by every instance, since it holds member pointers and no
  // object's data.
  static const auto info = platform::ClassInfo::Of<C>("CPrescripcion")
                               .Get("IDPrescripcion", &C::IDPrescripcion)
                               .Get("FechaPrescripcion", &C::FechaPrescripcion)
                               .Get("CodigoProducto", &C::CodigoProducto)
                               .Get("EnvasesPrescritos", &C::EnvasesPrescritos)
                               .Get("RequiereVisado", &C::RequiereVisado)
                               .Get("RegimenReceta", &C::RegimenReceta);
  return info;
}

}  // namespace initiator
