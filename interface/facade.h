// CInterface: the entry point of the module for a calling program. It writes
// a request into Enviados/, starts the executor program on it and waits for
// the answer the executor leaves in Recibidos/, falling back to a default or
// an internal answer. It never calls the service itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "interface/listado_dispensaciones.h"
#include "interface/main_object.h"
#include "interface/peticion_dispensacion.h"
#include "interface/resp_dispensaciones.h"
#include "interface/respuesta_peticion.h"

namespace dispensing {

class ExchangeLock;

class CInterface : public MainObject {
 public:
  CInterface();
  const platform::ClassInfo& Class() const override;

  // Always return an answer; DatosValidos tells whether the request itself worked.
  std::shared_ptr<CRespuestaPeticion> SolicitudDispensacion(std::shared_ptr<CPeticionDispensacion> objPeticionDispensacion);
  std::shared_ptr<CRespDispensaciones> SolicitudDispensaciones(
      std::shared_ptr<CListadoDispensaciones> objListaDispensaciones, std::optional<bool> Imprimir = std::nullopt);

 private:
  // A request under the standard handler of `procedure`: `body` fills the
  // answer; when it fails, the internal failure answer. Hands the errors over
  // and sets DatosValidos.
  template <class Answer>
  std::shared_ptr<Answer> Answered(const char* procedure, const std::function<void(Answer&)>& body);
  // Once a request is checked: writes it into Enviados/ with `writeRequest`,
  // runs the executor and fills `answer` from its answer, the default one or
  // the internal one.
  template <class Answer>
  void Exchange(const char* procedure, const std::string& id, bool batch,
                const std::function<bool(const std::string&)>& writeRequest, Answer& answer);
  // Starts the executor on the request and waits; true when its answer came.
  bool RunExecutor(const std::string& procedure, const std::string& id, bool batch, ExchangeLock& exchange);
  bool WaitResponse(const std::string& id, ExchangeLock& exchange);
};

}  // namespace dispensing
