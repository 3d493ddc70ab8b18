// The query for a patient's pending prescriptions through the Initiator
// module, shared by the list window and the test window: each window fills
// the argument before and shows the answer its own way after.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "platform/automation.h"

namespace dorvale {

// One pending prescription of a query's answer, kept once the objects are gone.
struct PrescripcionPendiente {
  QString id, codigoProducto, fecha;
  int envases = 0, regimen = 0, visado = 0;
};

// What a window keeps of the answer once the library objects are gone.
struct RespuestaConsulta {
  bool datosValidos = false;
  std::vector<PrescripcionPendiente> registros;  // when DatosValidos is True
  std::vector<QString> errores;                  // the query object's, when it is False
};

class ConsultaPrescripciones {
 public:
  // Makes the query object (Initiator.CInitiator); it is released with this
  // object.
  ConsultaPrescripciones();

  // RecuperarPrescripciones for the patient of `argument`, as one library
  // call. `futuro` is the future flag; without it the flag is left out and
  // the module asks for current prescriptions.
  RespuestaConsulta Recuperar(const platform::ObjectRef& argument, std::optional<bool> futuro);

 private:
  platform::ObjectRef query_;
};

}  // namespace dorvale
