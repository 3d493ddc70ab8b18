/*
 * Turns the stored fields of one dispensing into XML text and checks that enough of them are
 * filled. ToString and ToStringNew write their own leading elements and share PrescriptionBranch
 * for the prescription part, with dates going through ParseDate. ToXML and ToXMLFile both start
 * from ToString, so a change there reaches the node list, the optional saved copy and the written
 * file together. RequiredFields is a separate check that neither text builder calls, so a caller
 * who wants it must run it before asking for the text.
 */
#include "interface/peticion_dispensacion.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "common/system_errors.h"
#include "interface/xml_text.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/module.h"

namespace dispensing {

namespace {
// The trailing dot lets Proc simply append a name: Proc("ParseDate") gives
// "CPeticionDispensacion.ParseDate", the form used for tracing, logging and error sources.
constexpr const char* kClass = "CPeticionDispensacion.";

std::string Proc(const char* name) { return std::string(kClass) + name; }

void Log(const char* procedure, std::string_view text) {
  common::objLog().Writeln(Proc(procedure) + ":" + std::string(text));
}
}  // namespace

CPeticionDispensacion::CPeticionDispensacion() { common::TraceScope trace(Proc("Class_Initialize")); }

CPeticionDispensacion::~CPeticionDispensacion() {
  // An exception that leaves a destructor ends the program, so a failure while tracing is
  // swallowed here.
  common::IgnoreErrors([] { common::TraceScope trace(Proc("Class_Terminate")); });
}

// The table is a function-local static, built on the first call and shared by all instances
// afterwards. ToXML and FromXML are bound to the private object forms, because late-bound callers
// exchange a NodeListObject and not the C++ NodeList. The texts are the names callers use, so
// changing one breaks them without a compile error.
const platform::ClassInfo& CPeticionDispensacion::Class() const {
  using C = CPeticionDispensacion;
  static const auto info = [] {
    auto table = platform::ClassInfo::Of<C>("CPeticionDispensacion");
    table.Property("Importe", &C::Importe, &C::SetImporte)
        .Property("ImporteAportacion", &C::ImporteAportacion, &C::SetImporteAportacion)
        .Property("IdFarmacia", &C::IdFarmacia, &C::SetIdFarmacia)
        .Property("FechaDispensacion", &C::FechaDispensacion, &C::SetFechaDispensacion)
        .Property("IDPrescripcion", &C::IDPrescripcion, &C::SetIDPrescripcion)
        .Property("Idioma", &C::Idioma, &C::SetIdioma)
        .Property("IdUsuario", &C::IdUsuario, &C::SetIdUsuario)
        .Property("IdFarmaceutico", &C::IdFarmaceutico, &C::SetIdFarmaceutico)
        .Property("ClaveUsuario", &C::ClaveUsuario, &C::SetClaveUsuario)
        .Property("EnvasesDispensados", &C::EnvasesDispensados, &C::SetEnvasesDispensados)
        .Property("NumeroReceta", &C::NumeroReceta, &C::SetNumeroReceta)
        .Property("IdProvincia", &C::IdProvincia, &C::SetIdProvincia)
        .Property("CodigoDispensado", &C::CodigoDispensado, &C::SetCodigoDispensado)
        .Property("CodigoColegiadoPrescriptor", &C::CodigoColegiadoPrescriptor, &C::SetCodigoColegiadoPrescriptor)
        .Property("FechaPrescripcion", &C::FechaPrescripcion, &C::SetFechaPrescripcion)
        .Property("Tis", &C::Tis, &C::SetTis)
        .Property("RegimenReceta", &C::RegimenReceta, &C::SetRegimenReceta)
        .Property("FormulaMagistral", &C::FormulaMagistral, &C::SetFormulaMagistral)
        .Property("TipoPrescripcion", &C::TipoPrescripcion, &C::SetTipoPrescripcion)
        .Property("Lector", &C::Lector, &C::SetLector)
        .Property("NombreMedicamento", &C::NombreMedicamento, &C::SetNombreMedicamento)
        .Property("NombrePaciente", &C::NombrePaciente, &C::SetNombrePaciente)
        .Property("NecesitaVisado", &C::NecesitaVisado, &C::SetNecesitaVisado)
        .Property("SaveSOAPMsgToFile", &C::SaveSOAPMsgToFile, &C::SetSaveSOAPMsgToFile)
        .Method("ToXML", &C::ToXMLObject)
        .Method("FromXML", &C::FromXMLObject)
        .Method("RequiredFields", &C::RequiredFields);
    return common::WithTransformEvents(table);
  }();
  return info;
}

// Rewrites a date as eight digits, year first: 5 March 2024 becomes "20240305". Empty text is not
// an error and gives an empty result. The result is assigned only after the date has parsed, so
// text that is no date leaves it empty.
std::string CPeticionDispensacion::ParseDate(const std::string& text) {
  common::objTrace().Trace(true, Proc("ParseDate"), text);
  std::string result;
  if (!text.empty()) {
    Log("ParseDate", "Parseando las fechas");
    common::StandardHandler(Proc("ParseDate"), [&] {
      auto date = platform::ParseDate(text);
      if (!date) common::RaiseSystemError(common::kErrBadDate, Proc("ParseDate"));
      result = platform::FormatDate(*date, "yyyymmdd");
    });
  }
  common::objTrace().Trace(false, Proc("ParseDate"), result);
  return result;
}

// Trims first, then compares three characters in upper case: " itp0042" becomes "ITP" and matches.
// An identifier shorter than three characters is compared as it is, so an empty one gives false.
bool CPeticionDispensacion::IsPrescribeAndDispense() const {
  return common::UpperCase(common::TrimBlanks(idPrescripcion_).substr(0, 3)) == "ITP";
}

// Writes the part that depends on the kind of request. An ordinary identifier is sent alone and
// the prescriber data is ignored even if set. Otherwise idPrescripcion is written with an empty
// value and the prescription data follows it.
std::string CPeticionDispensacion::PrescriptionBranch() {
  if (!IsPrescribeAndDispense()) return common::FieldElement("idPrescripcion", idPrescripcion_);
  std::string out = common::FieldElement("idPrescripcion", "");
  out += common::FieldElement("codColegiadoPrescriptor", codigoColegiadoPrescriptor_);
  out += common::FieldElement("fechaPrescripcion", ParseDate(fechaPrescripcion_));
  out += common::FieldElement("TIS", tis_);
  out += common::FieldElement("nombreFormula", formulaMagistral_);
  // Unset is -1 and not 0, because 0 is a real regime (Trabajador) that must be sent as "0". Only
  // the unset value leaves the element out.
  if (regimenReceta_ != RegimenVacio) out += common::FieldElement("regimenReceta", std::to_string(regimenReceta_));
  // The enum's number is what is sent, so Formula_Magistral goes out as "3" and renumbering the
  // enum would change the message.
  if (tipoPrescripcion_ != PrescripcionVacio)
    out += common::FieldElement("tipoPrescripcion", std::to_string(tipoPrescripcion_));
  return out;
}

// Elements are written in a fixed order under the root tag. Lector, NombreMedicamento,
// NombrePaciente and NecesitaVisado are stored and copied but appear neither here nor in
// ToStringNew.
std::string CPeticionDispensacion::ToString() {
  common::TraceScope trace(Proc("ToString"));
  std::string out = RootStartTag("PeticionDispensacion");
  out += common::FieldElement("importe", importe_);
  out += common::FieldElement("importeAportacion", importeAportacion_);
  out += common::FieldElement("codFarmacia", idFarmacia_);
  out += common::FieldElement("fechaDispensacion", ParseDate(fechaDispensacion_));
  out += common::FieldElement("idioma", idioma_);
  out += common::FieldElement("idUsuario", idUsuario_);
  out += common::FieldElement("idFarmaceutico", idFarmaceutico_);
  out += common::FieldElement("claveUsuario", claveUsuario_);
  out += common::FieldElement("envasesDispensados", envasesDispensados_);
  out += common::FieldElement("numeroReceta", numeroReceta_);
  out += common::FieldElement("codProvincia", idProvincia_);
  out += common::FieldElement("codigoDispensado", codigoDispensado_);
  out += PrescriptionBranch();
  out += "</PeticionDispensacion>";
  out += common::kLineEnd;
  return out;
}

// The batch form omits pharmacy, language, user, pharmacist, password and province, which ToString
// includes. It also ends without a line end, so whoever joins items has to add one if it is
// wanted.
std::string CPeticionDispensacion::ToStringNew() {
  common::TraceScope trace(Proc("ToStringNew"));
  std::string out = "<R58ItemPeticionDispensacion>";
  out += common::FieldElement("importe", importe_);
  out += common::FieldElement("importeAportacion", importeAportacion_);
  out += common::FieldElement("fechaDispensacion", ParseDate(fechaDispensacion_));
  out += common::FieldElement("envasesDispensados", envasesDispensados_);
  out += common::FieldElement("numeroReceta", numeroReceta_);
  out += common::FieldElement("codigoDispensado", codigoDispensado_);
  out += PrescriptionBranch();
  out += "</R58ItemPeticionDispensacion>";
  return out;
}

bool CPeticionDispensacion::ToXMLFile(const std::string& path) {
  // Saved owner-only: the file carries the user's password to the executor.
  return SaveGeneratedFile("CPeticionDispensacion", path, "la petición de la dispensación",
                           [this] { return ToString(); });
}

platform::xml::NodeList CPeticionDispensacion::ToXML() {
  common::TraceScope trace(Proc("IObject_ToXML"));
  platform::xml::NodeList result;
  common::StandardHandler(Proc("IObject_ToXML"), [&] {
    Log("IObject_ToXML", "Generando objeto IXMLNodeList con las propiedades de la clase");
    // Raised before ToString reads the fields, so a value that a listener sets during this event
    // still reaches the XML.
    RaiseEvent(common::kOnBeforeTransformToXML);
    platform::xml::Document document = ParseGenerated(ToString(), Proc("IObject_ToXML"));
    if (saveSOAPMsgToFile_) {
      // The file name comes from the module's title, so it follows the name given in
      // VELMORA_MODULE.
      const std::string copy = common::BesideModule(std::string(platform::CurrentModule().title) + ".xml");
      // This runs inside the handler, so an error raised while deleting or saving the copy fails
      // the whole conversion and the caller gets an empty list.
      if (platform::FileExists(copy)) platform::Kill(copy);
      // The saved copy never holds the password; the caller's node list does.
      platform::xml::Document blanked = document.Clone();
      // The comparison is case-sensitive and must match the element name that ToString writes. If
      // that name changes there, this one must change too, or the password would stay in the saved
      // copy.
      for (platform::xml::Node node : blanked.documentElement().childNodes())
        if (node.nodeName() == "claveUsuario") node.setText("");
      blanked.Save(copy);
      Log("IObject_ToXML", "Generando archivo XML con la petición de la dispensación");
    }
    RaiseEvent(common::kOnEndTransformToXML);
    // Assigned last, after the closing event, so an error at an earlier step leaves the result
    // empty and not half made.
    result = document.documentElement().childNodes();
  });
  return result;
}

bool CPeticionDispensacion::FromXML(const platform::xml::NodeList&) {
  common::TraceScope trace(Proc("IObject_FromXML"));
  RaiseEvent(common::kOnBeforeTransformFromXML);
  RaiseEvent(common::kOnEndTransformFromXML);
  trace.SetResult("True");
  return true;
}

// The result starts as false, and each return inside the lambda leaves only the lambda, so the
// trace still records the outcome. Reaching a verdict of false is not an error.
bool CPeticionDispensacion::RequiredFields() {
  common::TraceScope trace(Proc("IObject_RequiredFields"));
  bool result = false;
  common::StandardHandler(Proc("IObject_RequiredFields"), [&] {
    Log("IObject_RequiredFields", "Comprobando que todos los campos requeridos se han establecido");
    // These ten are tested without trimming, so a field holding only blanks counts as filled.
    // NumeroReceta and CodigoDispensado are not in the list, and leaving them empty does not fail
    // the check.
    for (const std::string* field : {&claveUsuario_, &idUsuario_, &idioma_, &fechaDispensacion_, &idFarmacia_,
                                     &idFarmaceutico_, &envasesDispensados_, &importe_, &importeAportacion_,
                                     &idProvincia_})
      if (field->empty()) return;
    // A filled field may still not be a date, and ParseDate could then not format it.
    if (!platform::IsDate(fechaDispensacion_)) return;
    // An identifier the system generated still leaves a prescribe-and-dispense
    // request, whose prescription data must then be checked.
    if (!common::TrimBlanks(idPrescripcion_).empty() && !IsPrescribeAndDispense()) {
      result = true;
      return;
    }
    // Reached with a blank identifier or one that starts with ITP. Unlike the fields above, these
    // texts are trimmed, so blanks count as missing.
    if (common::TrimBlanks(codigoColegiadoPrescriptor_).empty() || common::TrimBlanks(tis_).empty() ||
        !platform::IsDate(common::TrimBlanks(fechaPrescripcion_)) || regimenReceta_ == RegimenVacio ||
        tipoPrescripcion_ == PrescripcionVacio)
      return;
    // The formula name matters for one type only: Formula_Magistral with a blank name gives false,
    // while Principio_Activo with a blank name gives true.
    result = !(tipoPrescripcion_ == Formula_Magistral && common::TrimBlanks(formulaMagistral_).empty());
  });
  trace.SetResult(common::BooleanText(result));
  return result;
}

// Because the identifier stays, the target keeps its own answer from IsPrescribeAndDispense after
// the copy. The fields are listed by hand, so a new field must be added here or it is silently
// left behind.
void CPeticionDispensacion::CopyFieldsFrom(const CPeticionDispensacion& other) {
  importe_ = other.importe_;
  importeAportacion_ = other.importeAportacion_;
  idFarmacia_ = other.idFarmacia_;
  fechaDispensacion_ = other.fechaDispensacion_;
  idioma_ = other.idioma_;
  idUsuario_ = other.idUsuario_;
  idFarmaceutico_ = other.idFarmaceutico_;
  claveUsuario_ = other.claveUsuario_;
  envasesDispensados_ = other.envasesDispensados_;
  numeroReceta_ = other.numeroReceta_;
  idProvincia_ = other.idProvincia_;
  codigoDispensado_ = other.codigoDispensado_;
  codigoColegiadoPrescriptor_ = other.codigoColegiadoPrescriptor_;
  fechaPrescripcion_ = other.fechaPrescripcion_;
  tis_ = other.tis_;
  regimenReceta_ = other.regimenReceta_;
  formulaMagistral_ = other.formulaMagistral_;
  tipoPrescripcion_ = other.tipoPrescripcion_;
  lector_ = other.lector_;
  nombreMedicamento_ = other.nombreMedicamento_;
  nombrePaciente_ = other.nombrePaciente_;
  necesitaVisado_ = other.necesitaVisado_;
}

std::shared_ptr<platform::xml::NodeListObject> CPeticionDispensacion::ToXMLObject() {
  platform::xml::NodeList list = ToXML();
  if (list.empty()) return nullptr;  // Nothing after a failure
  return std::make_shared<platform::xml::NodeListObject>(std::move(list));
}

// The wrapper object is unwrapped by ListOf, so both call forms end in the same FromXML.
bool CPeticionDispensacion::FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list) { return FromXML(platform::xml::ListOf(list)); }

}  // namespace dispensing
