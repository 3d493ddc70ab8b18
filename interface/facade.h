// CInterface: the entry point of the module for a calling program. It writes
// a request into Enviados/, starts the executor program on it and waits for
// the answer the executor leaves in Recibidos/, falling back to a default or
// an internal answer. It never calls the service itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/error_list.h"
#include "interface/listado_dispensaciones.h"
#include "interface/main_object.h"
#include "interface/peticion_dispensacion.h"
#include "interface/resp_dispensaciones.h"
#include "interface/respuesta_peticion.h"
#include "platform/automation.h"
#include "platform/collection.h"

namespace dispensing {

class CInterface : public platform::Object {
 public:
  CInterface();
  ~CInterface() override;
  const platform::ClassInfo& Class() const override;

  // Each read of these two writes a message line.
  std::string NombreServicio();
  std::string NombreLog();
  std::shared_ptr<platform::Collection> Errores();
  std::int32_t OpcionesLog() const;
  void SetOpcionesLog(std::int32_t value);
  InterfaceFlagsEnum Opciones() const { return static_cast<InterfaceFlagsEnum>(state_.opciones); }
  void SetOpciones(InterfaceFlagsEnum value) { state_.opciones = value; }
  bool Enabled() const { return state_.enabled; }

  // Always return an answer; DatosValidos tells whether the request itself worked.
  std::shared_ptr<CRespuestaPeticion> SolicitudDispensacion(std::shared_ptr<CPeticionDispensacion> objPeticionDispensacion);
  std::shared_ptr<CRespDispensaciones> SolicitudDispensaciones(
      std::shared_ptr<CListadoDispensaciones> objListaDispensaciones, std::optional<bool> Imprimir = std::nullopt);

 private:
  // Starts the executor on the request and waits; true when its answer came.
  bool RunExecutor(const std::string& procedure, const std::string& id, bool batch);
  bool WaitResponse(const std::string& id);
  common::CError& OwnErrors();

  MainObjectState state_;
  std::shared_ptr<common::CError> errors_;
};

}  // namespace dispensing
