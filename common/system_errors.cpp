/*
 * Maps error numbers to the texts users see and throws them as platform errors. RaiseSystemError
 * takes its text from SystemErrorText, which tries a module-specific wording, then the table, then
 * the platform's own text.
 */
#include "common/system_errors.h"

#include <string_view>
#include <unordered_map>

#include "platform/error.h"
#include "platform/module.h"

namespace common {

const std::string& SystemErrorText(std::int32_t number) {
  // Built once, on the first call, and never changed afterwards, so references to its texts stay
  // valid for later callers.
  static const std::unordered_map<std::int32_t, std::string> texts = {
      {32000, "No se puede pasar los valores del objeto IXMLNodeList al objeto CRespuestaPeticion"},
      {32001, "No se puede leer la información del archivo de inicialización (.ini)"},
      {32002, "Inicialice los campos obligatorios"},
      {32003, "La petición SOAP/XML generada tiene errores"},
      {32004, "La fecha no es válida"},
      {32005,
       "La interfaz Velmora no está activa. Posiblemente no se han cargado los daos del archivo de "
       "inicialización correctamente"},
      {32006, "No se encuentra el identificador de la preescripción"},
      {32007, "No se puede exportar la petición de dispensación"},
      {32008, "No se puede exportar la dispensación"},
      {32009, "No se puede cargar el archivo XML"},
      {32010, "No se puede conectar con el servicio web"},
      {32011,
       "El nombre del campo a buscar en el archivo .ini para generar la respuesta por defecto no es válido"},
      {32013, "Se ha forzado la respuesta interna de 'Velmora' para la dispensación"},
      {32014, "No hay dispensaciones para dispensar"},
      {32015, "No se puede leer el contenido XML para la clase CArgument"},
      {32016, "No se ha encontrado el archivo de inicialización"},
      {32018, "Se ha excedido el tiempo máximo de espera para leer los datos de la tarjeta"},
      {53, "No se ha encontrado el archivo executor"},
  };
  static const std::string blankArguments = "Alguno de los argumentos de entrada a la función están en blanco";
  // Tested before the lookup because the table also holds 32014: Initiator gets the
  // blank-arguments text, while other modules get "No hay dispensaciones para dispensar".
  if (number == kErrNothingToDispense && std::string_view(platform::CurrentModule().title) == "Initiator")
    return blankArguments;
  auto it = texts.find(number);
  // Numbers absent from the table, such as 32012, fall back to the platform's text; 53 is listed,
  // so the wording here replaces the platform's.
  return it == texts.end() ? platform::ErrorText(number) : it->second;
}

void RaiseSystemError(std::int32_t number, std::string source) {
  throw platform::Error(number, SystemErrorText(number), std::move(source));
}

}  // namespace common
