/*
 * Keeps one query object for the life of the class and copies each answer out of it into plain
 * structs. Recuperar makes the call and then follows DatosValidos: a valid answer has its
 * Registros copied, any other has its messages read from the query object.
 */
#include "frontend/prescription_query.h"

#include "frontend/library_call.h"
#include "frontend/library_objects.h"
#include "platform/error.h"

namespace dorvale {
namespace {

// Every item of an answer's Registros collection.
std::vector<PrescripcionPendiente> LeerPrescripciones(const platform::ObjectRef& registros) {
  std::vector<PrescripcionPendiente> out;
  const std::int32_t count = Cuenta(registros);
  // Items count from 1: with three records the loop reads 1, 2 and 3, and a count of 0 gives an
  // empty vector.
  for (std::int32_t i = 1; i <= count; ++i) {
    platform::ObjectRef item = Elemento(registros, i);
    out.push_back(PrescripcionPendiente{Leer(item, "IDPrescripcion"), Leer(item, "CodigoProducto"),
                                        Leer(item, "FechaPrescripcion"), item->Get("EnvasesPrescritos").ToLong(),
                                        item->Get("RegimenReceta").ToLong(), item->Get("RequiereVisado").ToLong()});
  }
  return out;
}

}  // namespace

ConsultaPrescripciones::ConsultaPrescripciones() : query_(Crear("Initiator.CInitiator")) {}

RespuestaConsulta ConsultaPrescripciones::Recuperar(const platform::ObjectRef& argument, std::optional<bool> futuro) {
  // Lives to the end of the method, so the reads of the answer below fall inside the scope too.
  LibraryCallScope call;
  const platform::ObjectRef result =
      (futuro ? query_->Call("RecuperarPrescripciones", argument, *futuro)
              : query_->Call("RecuperarPrescripciones", argument))
          .ToObject();
  if (!result) platform::Raise(platform::err::kObjectRequired);
  RespuestaConsulta answer;
  answer.datosValidos = result->Get("DatosValidos").ToBool();
  if (answer.datosValidos) {
    answer.registros = LeerPrescripciones(result->Get("Registros").ToObject());
  } else {
    answer.errores = Descripciones(query_->Get("Errores").ToObject());
  }
  return answer;
}

}  // namespace dorvale
