// What the windows need around the library objects they create by ProgID and
// call by member name: Qt text in and out, the items of a collection, the
// dates of a request, and the report of an unexpected error.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/error.h"

namespace dorvale {

platform::ObjectRef Crear(const char* progId);

inline platform::Variant Texto(const QString& text) { return platform::Variant(text.toStdString()); }
inline QString TextoDe(const platform::Variant& value) { return QString::fromStdString(value.ToString()); }

// Writes one text field of a library object.
void Poner(const platform::ObjectRef& object, const char* member, const QString& text);
QString Leer(const platform::ObjectRef& object, const char* member);

// The user and password of a card read or a query (an Initiator.CArgument),
// read at this moment and handed straight to the object.
void PonerUsuario(const platform::ObjectRef& argument);

// The fields of a dispensing request that come from the settings and the day:
// user and password (read at this moment, handed straight to the object),
// language, dispensing date ("yyyy/mm/dd", today unless given), pharmacy,
// pharmacist and province.
void PonerDatosFarmacia(const platform::ObjectRef& request);
void PonerDatosFarmacia(const platform::ObjectRef& request, const QString& fechaDispensacion);

// The items of a collection object, through its Count and Item members.
std::int32_t Cuenta(const platform::ObjectRef& collection);
platform::ObjectRef Elemento(const platform::ObjectRef& collection, std::int32_t index);

// The Description of every item of an error collection (a main object's Errores).
std::vector<QString> Descripciones(const platform::ObjectRef& errores);

// Today's date as requests carry it ("yyyy/mm/dd") and as windows show it ("dd/mm/yyyy").
QString HoyParaPeticion();
QString HoyParaMostrar();
// The local date and time as an output line starts with it.
QString AhoraParaMostrar();

// Reports the error now being handled in the error box.
void MostrarErrorActual();

}  // namespace dorvale
