// One pending prescription of a query answer. The caller reads it; only the
// answer parser sets its fields.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation.h"

namespace initiator {

// Values outside the members are kept as the service sent them.
enum RequiereVisadoEnum : std::int32_t { NoNecesita = 0, PendienteVisar = 1, YaVisada = 2, VisadoRechazado = 3 };
enum RegimenRecetaEnum : std::int32_t { Activo = 0, Pensionista = 1, Otro = 2 };

class CPrescripcion : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  std::string IDPrescripcion() const { return idPrescripcion_; }
  std::string FechaPrescripcion() const { return fechaPrescripcion_; }  // "yyyy/mm/dd" or empty
  std::string CodigoProducto() const { return codigoProducto_; }
  std::int16_t EnvasesPrescritos() const { return envasesPrescritos_; }
  RequiereVisadoEnum RequiereVisado() const { return requiereVisado_; }
  RegimenRecetaEnum RegimenReceta() const { return regimenReceta_; }

  // For the parser.
  void SetIDPrescripcion(std::string v) { idPrescripcion_ = std::move(v); }
  void SetFechaPrescripcion(std::string v) { fechaPrescripcion_ = std::move(v); }
  void SetCodigoProducto(std::string v) { codigoProducto_ = std::move(v); }
  void SetEnvasesPrescritos(std::int16_t v) { envasesPrescritos_ = v; }
  void SetRequiereVisado(RequiereVisadoEnum v) { requiereVisado_ = v; }
  void SetRegimenReceta(RegimenRecetaEnum v) { regimenReceta_ = v; }

 private:
  std::string idPrescripcion_, fechaPrescripcion_, codigoProducto_;
  std::int16_t envasesPrescritos_ = 0;
  RequiereVisadoEnum requiereVisado_ = NoNecesita;
  RegimenRecetaEnum regimenReceta_ = Activo;
};

}  // namespace initiator
