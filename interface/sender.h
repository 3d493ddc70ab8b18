// CExecutor: sends one request file to the service and leaves the answer in
// Recibidos/ for the facade. It runs in the executor program's process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/error_list.h"
#include "interface/main_object.h"
#include "platform/automation.h"
#include "platform/collection.h"

namespace dispensing {

class CExecutor : public platform::Object {
 public:
  CExecutor();
  ~CExecutor() override;
  const platform::ClassInfo& Class() const override;

  // Each read of these four writes a message line.
  bool Conectado();
  std::string NombreServicio();
  std::string NombreLog();
  bool DatosEnviados();
  std::shared_ptr<platform::Collection> Errores();
  std::int32_t OpcionesLog() const;
  void SetOpcionesLog(std::int32_t value);
  InterfaceFlagsEnum Opciones() const { return static_cast<InterfaceFlagsEnum>(state_.opciones); }
  void SetOpciones(InterfaceFlagsEnum value) { state_.opciones = value; }
  bool Enabled() const { return state_.enabled; }
  std::string IDPrescripcion() const { return idPrescripcion_; }
  void SetIDPrescripcion(std::string value) { idPrescripcion_ = std::move(value); }

  // Initialises the SOAP client once, with the proxy settings of the INI file.
  bool ConectarServicio();
  // Send Enviados/<id>.xml and leave the answer in Recibidos/<id>.xml.
  bool SolicitudDispensacion(const std::string& strIdPrescripcion);
  bool SolicitudDispensaciones(const std::string& strIdPrescripcion);

 private:
  bool Send(const std::string& id, bool batch);
  std::string Prefix() const { return idPrescripcion_ + " "; }
  void Log(const std::string& text) const;
  common::CError& OwnErrors();

  MainObjectState state_;
  bool connected_ = false;
  bool dataSent_ = false;
  std::string idPrescripcion_;
  std::shared_ptr<common::CError> errors_;
};

}  // namespace dispensing
