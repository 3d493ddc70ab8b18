/*
 * Moves text between Qt and library objects whose members are reached by name, and fills the
 * request fields that come from the settings. Errors raised by the objects pass through to the
 * caller, whose catch block can show them with MostrarErrorActual.
 */
#include "frontend/library_objects.h"
#include "frontend/message_service.h"
#include "frontend/settings.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <exception>
#include <new>

namespace dorvale {

platform::ObjectRef Crear(const char* progId) { return platform::CreateObject(progId); }

void Poner(const platform::ObjectRef& object, const char* member, const QString& text) {
  object->Put(member, Texto(text));
}

QString Leer(const platform::ObjectRef& object, const char* member) { return TextoDe(object->Get(member)); }

std::int32_t Cuenta(const platform::ObjectRef& collection) { return collection->Get("Count").ToLong(); }

// An empty item raises an error here, so callers can use the result without testing it.
platform::ObjectRef Elemento(const platform::ObjectRef& collection, std::int32_t index) {
  platform::ObjectRef item = collection->Call("Item", index).ToObject();
  if (!item) platform::Raise(platform::err::kObjectRequired);
  return item;
}

std::vector<QString> Descripciones(const platform::ObjectRef& errores) {
  std::vector<QString> out;
  const std::int32_t count = Cuenta(errores);
  // Items count from 1: a Count of 2 reads items 1 and 2, and an empty collection gives an empty
  // vector.
  for (std::int32_t i = 1; i <= count; ++i) out.push_back(Leer(Elemento(errores, i), "Description"));
  return out;
}

void PonerUsuario(const platform::ObjectRef& argument) {
  Poner(argument, "Usuario", ReadSetting(QStringLiteral("IdUsuario")));
  Poner(argument, "Password", ReadSetting(QStringLiteral("ClaveUsuario")));
}

// Both overloads write the same fields; this one supplies today's date.
void PonerDatosFarmacia(const platform::ObjectRef& request) { PonerDatosFarmacia(request, HoyParaPeticion()); }

void PonerDatosFarmacia(const platform::ObjectRef& request, const QString& fechaDispensacion) {
  Poner(request, "IdUsuario", ReadSetting(QStringLiteral("IdUsuario")));
  Poner(request, "ClaveUsuario", ReadSetting(QStringLiteral("ClaveUsuario")));
  Poner(request, "Idioma", QStringLiteral("0"));
  Poner(request, "FechaDispensacion", fechaDispensacion);
  Poner(request, "IdFarmacia", ReadSetting(QStringLiteral("idFarmacia")));
  Poner(request, "IdFarmaceutico", ReadSetting(QStringLiteral("idFarmaceutico")));
  Poner(request, "IdProvincia", ReadSetting(QStringLiteral("ProvinciaFarmacia")));
}

// Capital MM is the month in Qt, mm the minutes. 5 March 2024 gives 2024/03/05 here and 05/03/2024
// in the form for display.
QString HoyParaPeticion() { return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")); }
QString HoyParaMostrar() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }
QString AhoraParaMostrar() {
  // The user's general form: the short date, a blank and the long time,
  // without the time zone that the locale's long time form carries.
  const QLocale locale;
  QString longTime = locale.timeFormat(QLocale::LongFormat);
  // Removes a run of "t" with its parentheses and the blanks before it: "H:mm:ss (t)" becomes
  // "H:mm:ss". Where the zone comes first, the blank left behind goes with trimmed() below.
  longTime.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
  const QDateTime now = QDateTime::currentDateTime();
  return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), longTime.trimmed());
}

void MostrarErrorActual() {
  // Call it from inside a catch block, as it asks for the error being handled there.
  const platform::Error error = platform::CurrentError();
  msg::ErrorBox(error.Number, QString::fromStdString(error.Description));
}

}  // namespace dorvale
