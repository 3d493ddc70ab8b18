/*
 * Collects the dispensing requests of one batch and turns them into a single XML text. Each
 * accepted request is copied into both the collection and a slot vector; the text is built from
 * the collection alone, while the slots only supply the numbers in the log lines. Callers add
 * requests first, then ask for the text or the file, and reset before starting another batch.
 * Saving to a file goes through the same text builder.
 */
#include "interface/listado_dispensaciones.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "interface/xml_text.h"
#include "platform/convert.h"

namespace dispensing {

namespace {
constexpr const char* kAdd = "CListadoDispensaciones.aniadirDispensacion";
}  // namespace

const platform::ClassInfo& CListadoDispensaciones::Class() const {
  using C = CListadoDispensaciones;
  static const auto info = platform::ClassInfo::Of<C>("CListadoDispensaciones")
                               .Get("Dispensaciones", &C::Dispensaciones)
                               .Method("aniadirDispensacion", &C::aniadirDispensacion)
                               .Method("ResetDispensacionesCol", &C::ResetDispensacionesCol);
  return info;
}

std::string MakeItpIdentifier(const CPeticionDispensacion& r) {
  return "ITP" + r.IdFarmacia() + r.IdProvincia() + r.IdFarmacia() + r.IdUsuario() + r.Tis() +
         platform::FormatDate(platform::Now(), "yymmddhhnnss");
}

std::shared_ptr<platform::Collection> CListadoDispensaciones::Dispensaciones() {
  // Created on first use, so the other methods can dereference the result without a null test.
  if (!dispensaciones_) dispensaciones_ = std::make_shared<platform::Collection>();
  return dispensaciones_;
}

platform::Variant CListadoDispensaciones::aniadirDispensacion(std::shared_ptr<CPeticionDispensacion> req) {
  std::string identifier;
  common::StandardHandler(kAdd, [&] {
    // An empty collection restarts at slot 0; otherwise the next slot is appended. After one
    // success (logged as "0 y 0"), a second add that fails still uses slot 1 and leaves it null,
    // so the third gets slot 2.
    const std::size_t slot = Dispensaciones()->Count() == 0 ? 0 : slots_.size();
    if (slot >= slots_.size()) slots_.resize(slot + 1);
    common::objLog().Writeln(std::string(kAdd) + ":INICIO1. intItems : " + std::to_string(slot) + " y " +
                             std::to_string(slots_.size() - 1));
    if (!req) platform::Raise(platform::err::kObjectRequired);
    // An identifier of blanks alone counts as missing. The new one is set before the required
    // fields are checked, so a rejected request keeps it.
    if (common::TrimBlanks(req->IDPrescripcion()).empty()) req->SetIDPrescripcion(MakeItpIdentifier(*req));
    identifier = req->IDPrescripcion();
    if (!req->RequiredFields())
      common::RaiseSystemError(common::kErrRequiredFields, "CListadoDispensaciones.añadirDispensacion");
    auto copy = std::make_shared<CPeticionDispensacion>();
    copy->SetIDPrescripcion(identifier);
    copy->CopyFieldsFrom(*req);
    // Slot and collection share this one copy, and both are filled only after every check has
    // passed.
    slots_[slot] = copy;
    Dispensaciones()->Add(copy);
  });
  common::objLog().Writeln(std::string(kAdd) + ":FIN. añadido : " + identifier);
  return {};
}

void CListadoDispensaciones::ResetDispensacionesCol() {
  // Emptied in place, so a caller still holding the collection sees it empty too.
  common::ClearCollection(*Dispensaciones());
  slots_.assign(1, nullptr);
}

std::vector<std::shared_ptr<CPeticionDispensacion>> CListadoDispensaciones::Requests() {
  std::vector<std::shared_ptr<CPeticionDispensacion>> out;
  for (const platform::Variant& item : *Dispensaciones()) out.push_back(item.As<CPeticionDispensacion>());
  return out;
}

std::string CListadoDispensaciones::ToString() {
  common::TraceScope trace("CListadoDispensaciones.ToString");
  std::string out;
  common::StandardHandler("CListadoDispensaciones.ToString", [&] {
    auto requests = Requests();
    if (requests.empty())
      common::RaiseSystemError(common::kErrNothingToDispense, "CListadoDispensaciones.ToString");
    // The shared header fields come from the first request only; later requests are not compared
    // with it.
    const CPeticionDispensacion& first = *requests.front();
    std::string text = RootStartTag("PeticionDispensacion");
    text += common::FieldElement("codFarmacia", first.IdFarmacia());
    text += common::FieldElement("idioma", first.Idioma());
    text += common::FieldElement("idUsuario", first.IdUsuario());
    text += common::FieldElement("idFarmaceutico", first.IdFarmaceutico());
    text += common::FieldElement("claveUsuario", first.ClaveUsuario());
    text += common::FieldElement("codProvincia", first.IdProvincia());
    text += "<dispensaciones >";
    text += common::kLineEnd;
    for (const auto& request : requests) {
      text += request->ToStringNew();
      text += common::kLineEnd;
    }
    text += "</dispensaciones>";
    text += common::kLineEnd;
    text += "</PeticionDispensacion>";
    text += common::kLineEnd;
    // Assigned last, so an error while building leaves the result empty rather than half written.
    out = std::move(text);
  });
  return out;
}

bool CListadoDispensaciones::ToXMLFile(const std::string& strFile) {
  // Saved owner-only: the file carries the user's password to the executor.
  return SaveGeneratedFile("CListadoDispensaciones", strFile, "la petición de la dispensación",
                           [this] { return ToString(); });
}

}  // namespace dispensing
