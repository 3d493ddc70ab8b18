/*
 * Runs prescription queries for the tests and turns their results into plain structs that can be
 * compared. A QueryApp starts its test service and then writes an INI holding that service's
 * address; a test may rewrite the INI before it queries. Each query calls RecuperarPrescripciones
 * by name, reads the rows from the answer and the errors from the initiator, and returns both in
 * one Outcome. What was logged, saved or requested is read afterwards from the app folder and from
 * the service.
 */
#include "query_fixture.h"

#include <filesystem>
#include <ostream>

namespace querytest {

// Proxy use and the saved copy are both off here. Tests take this map, change the keys they are
// about and write it back whole.
IniKeys DefaultKeys(const std::string& servicio) {
  return {
      {"Configuracion", {{"Servicio", servicio}, {"EsquemaXML", ""}}},
      {"Proxy",
       {{"UtilizarProxy", "0"},
        {"Servidor", ""},
        {"Puerto", "3128"},
        {"Usuario", ""},
        {"Password", ""},
        {"UsarProxy", "0"},
        {"TimeOut", ""}}},
      {"Initiator", {{"GuardarPeticionSOAP", "0"}}},
  };
}

// An empty value and a missing one differ: "" writes a line such as "TimeOut=", while nullopt
// writes no line at all. The section header is written even when all its keys are left out.
std::string IniText(const IniKeys& keys) {
  std::string text;
  for (const auto& [section, values] : keys) {
    text += "[" + section + "]\r\n";
    for (const auto& [key, value] : values)
      if (value) text += key + "=" + *value + "\r\n";
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const Prescription& p) {
  return out << "{" << p.id << "," << p.fecha << "," << p.producto << "," << p.envases << "," << p.visado << ","
             << p.regimen << "}";
}

// Keeps the order of the list, so tests can compare a whole sequence such as {7, 32000}, cause
// first.
std::vector<std::int32_t> Outcome::ErrorNumbers() const {
  std::vector<std::int32_t> out;
  for (const ErrorEntry& e : errors) out.push_back(e.number);
  return out;
}

// The service has to exist before the body runs, because Keys asks it for its address.
QueryApp::QueryApp(const std::string& scenario)
    : service_(std::make_unique<testsupport::TestServiceProcess>(scenario)) {
  WriteIni(Keys());
}

// Replaces the whole file, so keys missing from the map are gone afterwards. The mode is set to
// owner read and write only.
void QueryApp::WriteIni(const IniKeys& keys) {
  const std::string path = app_ / "Interface.ini";
  testsupport::WriteFile(path, IniText(keys));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

platform::ObjectRef QueryApp::NewArgument(const std::string& tis, const std::string& password) {
  platform::ObjectRef argument = platform::CreateObject("Initiator.CArgument");
  argument->Put("Usuario", platform::Variant("farm01"));
  argument->Put("Password", platform::Variant(password));
  argument->Put("TIS", platform::Variant(tis));
  argument->Put("Lector", platform::Variant("B"));
  return argument;
}

Outcome QueryApp::Query(const std::string& tis, std::optional<bool> cronico, platform::ObjectRef initiator) {
  if (!initiator) initiator = NewInitiator();
  return Query(initiator, NewArgument(tis), cronico);
}

// The items of a Collection of the module, by name: its classes are not ours.
std::vector<platform::ObjectRef> Items(const platform::Variant& collection) {
  // The collection counts from 1, hence the loop from 1 up to and including Count.
  platform::ObjectRef list = collection.ToObject();
  std::vector<platform::ObjectRef> out;
  const std::int32_t count = list->Get("Count").ToLong();
  for (std::int32_t i = 1; i <= count; ++i) out.push_back(list->Call("Item", i).ToObject());
  return out;
}

// A missing flag is left out of the call, not passed as false, so tests can tell the two apart.
Outcome QueryApp::Query(platform::ObjectRef initiator, platform::ObjectRef argument, std::optional<bool> cronico) {
  platform::Variant result = cronico ? initiator->Call("RecuperarPrescripciones", argument, *cronico)
                                     : initiator->Call("RecuperarPrescripciones", argument);
  platform::ObjectRef answer = result.ToObject();
  Outcome out;
  // Without an answer object the outcome keeps its defaults, and the error list is not read
  // either.
  if (!answer) return out;
  out.valid = answer->Get("DatosValidos").ToBool();
  out.code = answer->Get("CodigoError").ToLong();
  out.description = answer->Get("DescripcionError").ToString();
  for (const platform::ObjectRef& p : Items(answer->Get("Registros"))) {
    out.rows.push_back({p->Get("IDPrescripcion").ToString(), p->Get("FechaPrescripcion").ToString(),
                        p->Get("CodigoProducto").ToString(), p->Get("EnvasesPrescritos").ToInteger(),
                        p->Get("RequiereVisado").ToLong(), p->Get("RegimenReceta").ToLong()});
  }
  // The errors come from the initiator and not from the answer, so a reused initiator also reports
  // those of its earlier queries.
  for (const platform::ObjectRef& e : Items(initiator->Get("Errores"))) {
    out.errors.push_back({e->Get("Number").ToLong(), e->Get("Description").ToString(), e->Get("Source").ToString()});
  }
  return out;
}

std::string QueryApp::Log() const { return testsupport::ReadFile(app_ / "Initiator.log"); }
std::string QueryApp::Copy() const { return testsupport::ReadFile(app_ / "Initiator.xml"); }
bool QueryApp::CopyExists() const { return std::filesystem::exists(app_ / "Initiator.xml"); }

std::vector<std::string> QueryApp::Operations() const {
  std::vector<std::string> out;
  for (const auto& r : service_->Requests()) out.push_back(r.operation);
  return out;
}

}  // namespace querytest
