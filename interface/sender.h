// CExecutor: sends one request file to the service and leaves the answer in
// Recibidos/ for the facade. It runs in the executor program's process.
#pragma once

#include <string>

#include "interface/main_object.h"

namespace dispensing {

class CExecutor : public MainObject {
 public:
  CExecutor();
  const platform::ClassInfo& Class() const override;

  // Each read of these two writes a message line.
  bool Conectado();
  bool DatosEnviados();
  std::string IDPrescripcion() const { return idPrescripcion_; }
  void SetIDPrescripcion(std::string value) { idPrescripcion_ = std::move(value); }

  // Initialises the SOAP client once, with the proxy settings of the INI file.
  bool ConectarServicio();
  // Send Enviados/<id>.xml and leave the answer in Recibidos/<id>.xml.
  bool SolicitudDispensacion(const std::string& strIdPrescripcion);
  bool SolicitudDispensaciones(const std::string& strIdPrescripcion);

 protected:
  std::string LinePrefix() const override { return idPrescripcion_ + " "; }

 private:
  bool Send(const std::string& id, bool batch);

  bool connected_ = false;
  bool dataSent_ = false;
  std::string idPrescripcion_;
};

}  // namespace dispensing
