/*
 * Holds one answer as two counts and four lists of strings, and moves it between service nodes,
 * generated XML text and configured values. FromXML, FromXMLFile and the automation entry
 * FromXMLObject all end in ReadNodes, which takes the counts itself and leaves the lists to
 * ReadItems; there a warning code can also mark the dispensing as done. ToXMLFile saves what
 * ToString builds, and SetInternalResponse fills the same fields without a service answer. Reading
 * appends to the lists but overwrites the counts, so an object read twice holds the texts of both
 * answers beside the last counts.
 */
#include "interface/respuesta_peticion.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/routines.h"
#include "interface/answer_file.h"
#include "interface/config.h"
#include "interface/xml_text.h"
#include "platform/convert.h"
#include "platform/module.h"

namespace dispensing {

namespace {
constexpr const char* kClass = "CRespuestaPeticion.";
std::string Proc(const char* name) { return std::string(kClass) + name; }

// A count element: its number when numeric, else 0; above 32767 is error 6.
std::int16_t CountOf(const std::string& text) {
  return platform::IsNumeric(text) ? platform::ToInteger(std::string_view(text)) : std::int16_t{0};
}

// A count of the internal answer: its number when numeric, else how many codes the list holds.
std::int16_t CountOr(const std::string& text, const platform::Collection& codes) {
  // With one code in the list, "3" gives 3 and "abc" gives 1. The list must therefore be filled
  // before this is called.
  return platform::IsNumeric(text) ? platform::ToInteger(std::string_view(text))
                                   : platform::ToInteger(static_cast<double>(codes.Count()));
}

// Takes the member by reference so that a new list is stored in it and later calls return the same
// one. The result is never null, even after a setter stored null, which is why callers dereference
// it without a test.
std::shared_ptr<platform::Collection>& Created(std::shared_ptr<platform::Collection>& list) {
  if (!list) list = std::make_shared<platform::Collection>();
  return list;
}

// The array size comes from the list itself, not from the separate count fields: two items give
// "xsd:string[2]", an empty list gives "xsd:string[0]" and no item lines. Items are escaped
// because a text with "<" or "&" would otherwise fail the parse in ToXMLFile; the name goes in as
// it is, so it must be a valid element name.
std::string ArrayElement(std::string_view name, const platform::Collection& items) {
  std::string out = "<";
  out += name;
  out += " " + strEsquemaXML() + "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[" +
         std::to_string(items.Count()) + "]\">";
  out += common::kLineEnd;
  for (const platform::Variant& item : items) {
    out += "<SOAP-ENC:string>" + common::EscapeXml(item.ToString()) + "</SOAP-ENC:string>";
    out += common::kLineEnd;
  }
  out += "</" + std::string(name) + ">";
  out += common::kLineEnd;
  return out;
}
}  // namespace

CRespuestaPeticion::CRespuestaPeticion() { common::TraceScope trace(Proc("Class_Initialize")); }

CRespuestaPeticion::~CRespuestaPeticion() {
  // An exception that leaves a destructor ends the program, so a failing trace is swallowed here.
  common::IgnoreErrors([] { common::TraceScope trace(Proc("Class_Terminate")); });
}

const platform::ClassInfo& CRespuestaPeticion::Class() const {
  using C = CRespuestaPeticion;
  // Built on the first call and then shared by all instances. ToXML and FromXML are bound to the
  // Object variants, which take and return the list as a shared object; DispensacionRealizada has
  // no setter, so automation callers can only read it.
  static const auto info = [] {
    auto table = platform::ClassInfo::Of<C>("CRespuestaPeticion");
    table.Property("m_intNMotivosRechazo", &C::m_intNMotivosRechazo, &C::Set_m_intNMotivosRechazo)
        .Property("m_intNAvisos", &C::m_intNAvisos, &C::Set_m_intNAvisos)
        .Property("m_colTextoAviso", &C::m_colTextoAviso, &C::Set_m_colTextoAviso)
        .Property("m_colTextoMotivosRechazo", &C::m_colTextoMotivosRechazo, &C::Set_m_colTextoMotivosRechazo)
        .Property("m_colCodigoMotivosRechazo", &C::m_colCodigoMotivosRechazo, &C::Set_m_colCodigoMotivosRechazo)
        .Property("m_colCodigoAviso", &C::m_colCodigoAviso, &C::Set_m_colCodigoAviso)
        .Property("DatosValidos", &C::DatosValidos, &C::SetDatosValidos)
        .Get("DispensacionRealizada", &C::DispensacionRealizada)
        .Method("ToXML", &C::ToXMLObject)
        .Method("FromXML", &C::FromXMLObject)
        .Method("RequiredFields", &C::RequiredFields);
    return common::WithTransformEvents(table);
  }();
  return info;
}

// These four accessors are not const because a mere read may create the list.
std::shared_ptr<platform::Collection> CRespuestaPeticion::m_colTextoAviso() { return Created(textoAviso_); }
std::shared_ptr<platform::Collection> CRespuestaPeticion::m_colTextoMotivosRechazo() { return Created(textoMotivos_); }
std::shared_ptr<platform::Collection> CRespuestaPeticion::m_colCodigoMotivosRechazo() { return Created(codigoMotivos_); }
std::shared_ptr<platform::Collection> CRespuestaPeticion::m_colCodigoAviso() { return Created(codigoAviso_); }

// Appends the text of each child of the array. Children that hold only blanks are skipped, so a
// list can end up shorter than its array, and positions in a code list and its text list need not
// match when one of them had a blank item.
void CRespuestaPeticion::ReadItems(const platform::xml::Node& array, const platform::xml::References& refs,
                                   platform::Collection& into, bool checkDispensed) {
  for (platform::xml::Node item : refs.Resolve(array).childNodes()) {
    std::string text = refs.Resolve(item).text();
    std::string_view trimmed = common::TrimBlanks(text);
    if (trimmed.empty()) continue;
    // Blanks are ignored on both sides: with "OK1" configured, the item " OK1 " counts as a match,
    // yet it is stored with its blanks. The flag is only ever raised here, so later codes do not
    // take it back.
    if (checkDispensed && trimmed == common::TrimBlanks(objConfig().CodigoDispensacionOk()))
      dispensacionRealizada_ = true;
    // The move has to come last, since trimmed is a view into text and would no longer be usable
    // after it.
    into.Add(platform::Variant(std::move(text)));
  }
}

bool CRespuestaPeticion::FromXML(const platform::xml::NodeList& nodes) { return ReadNodes(&nodes); }

// Both kinds of caller meet here: FromXML passes the address of a real list, FromXMLObject may
// pass null. An error on the way makes the result false but does not undo anything, so counts and
// items read before it remain in the object.
bool CRespuestaPeticion::ReadNodes(const platform::xml::NodeList* list) {
  common::TraceScope trace(Proc("IObject_FromXML"));
  bool ok = common::StandardHandler(Proc("IObject_FromXML"), [&] {
    common::objLog().Writeln(Proc("IObject_FromXML") +
                             ":Cargando propiedades de clase a partir de un objeto NodeList");
    // Raised before the null test, so listeners hear of the start even when the read then fails;
    // the end event follows only a complete read.
    RaiseEvent(common::kOnBeforeTransformFromXML);
    // Walking a list that is not there is the runtime's error 91.
    if (!list) platform::Raise(platform::err::kObjectVariableNotSet);
    // Counts, arrays and items may each come by reference; one that points
    // nowhere fails the read rather than leave a list silently empty.
    const platform::xml::References refs = ReferencesOf(*list);
    for (platform::xml::Node node : *list) {
      // Upper-casing lets "codigoAviso", as ToString writes it, and "CodigoAviso" reach the same
      // branch. A repeated count element replaces the earlier value, while a repeated array adds
      // to its list.
      const std::string name = common::UpperCase(node.nodeName());
      if (name == "NAVISOS") nAvisos_ = CountOf(refs.Resolve(node).text());
      else if (name == "NMOTIVOSRECHAZO") nMotivosRechazo_ = CountOf(refs.Resolve(node).text());
      else if (name == "CODIGOAVISO") ReadItems(node, refs, *m_colCodigoAviso(), true);
      else if (name == "CODIGOMOTIVOSRECHAZO") ReadItems(node, refs, *m_colCodigoMotivosRechazo(), false);
      else if (name == "TEXTOAVISO") ReadItems(node, refs, *m_colTextoAviso(), false);
      else if (name == "TEXTOMOTIVOSRECHAZO") ReadItems(node, refs, *m_colTextoMotivosRechazo(), false);
    }
    RaiseEvent(common::kOnEndTransformFromXML);
  });
  trace.SetResult(common::BooleanText(ok));
  return ok;
}

// Checks nothing: every answer passes, whatever its fields hold.
bool CRespuestaPeticion::RequiredFields() {
  common::TraceScope trace(Proc("IObject_RequiredFields"));
  common::objLog().Writeln(Proc("IObject_RequiredFields"));
  return true;
}

platform::xml::NodeList CRespuestaPeticion::ToXML() {
  common::TraceScope trace(Proc("IObject_ToXML"));
  return {};
}

bool CRespuestaPeticion::FromXMLFile(const std::string& strFile) {
  return ReadAnswerFile("CRespuestaPeticion", strFile, [this](const auto& nodes) { return FromXML(nodes); });
}

// The counts are written as stored and are not compared with the list sizes, so whoever changes a
// list must set its count too.
std::string CRespuestaPeticion::ToString() {
  common::TraceScope trace(Proc("ToString"));
  std::string out;
  common::StandardHandler(Proc("ToString"), [&] {
    std::string text = RootStartTag("RespuestaPeticion");
    text += "<NMotivosRechazo >" + std::to_string(nMotivosRechazo_) + "</NMotivosRechazo>";
    text += common::kLineEnd;
    text += "<NAvisos >" + std::to_string(nAvisos_) + "</NAvisos>";
    text += common::kLineEnd;
    text += ArrayElement("textoAviso", *m_colTextoAviso());
    text += ArrayElement("textoMotivosRechazo", *m_colTextoMotivosRechazo());
    text += ArrayElement("codigoMotivosRechazo", *m_colCodigoMotivosRechazo());
    text += ArrayElement("codigoAviso", *m_colCodigoAviso());
    text += "</RespuestaPeticion>";
    text += common::kLineEnd;
    // Assigned only when the text is complete, so a failure returns an empty string and never half
    // a document.
    out = std::move(text);
  });
  return out;
}

bool CRespuestaPeticion::ToXMLFile(const std::string& strFile) {
  return SaveGeneratedFile("CRespuestaPeticion", strFile, "la respuesta de la dispensación",
                           [this] { return ToString(); });
}

void CRespuestaPeticion::SetInternalResponse(bool fromIni) {
  // The first function loads the configured answer, the second is the fallback. The fallback
  // starts by clearing the lists, so items added before a failure do not survive into the failure
  // answer.
  SetInternalAnswer(
      "CRespuestaPeticion", fromIni,
      [&] {
        CConfig& config = objConfig();
        m_colCodigoAviso()->Add(platform::Variant(config.LoadInternalResponse("CodigoAviso")));
        m_colTextoAviso()->Add(platform::Variant(config.LoadInternalResponse("TextoAviso")));
        // Must follow the Add of the code, because a NumAvisos that is not numeric is replaced by
        // the size of that list.
        nAvisos_ = CountOr(config.LoadInternalResponse("NumAvisos"), *m_colCodigoAviso());
        m_colCodigoMotivosRechazo()->Add(platform::Variant(config.LoadInternalResponse("CodigoMotivosRechazo")));
        m_colTextoMotivosRechazo()->Add(platform::Variant(config.LoadInternalResponse("TextoMotivosRechazo")));
        nMotivosRechazo_ = CountOr(config.LoadInternalResponse("NumMotivosRechazo"), *m_colCodigoMotivosRechazo());
      },
      [&] { SetFailureResponse(); });
}

// Leaves exactly one rejection reason, with one code and one text, to agree with the count of 1,
// and no warnings.
void CRespuestaPeticion::SetFailureResponse() {
  nAvisos_ = 0;
  common::ClearCollection(*m_colCodigoAviso());
  common::ClearCollection(*m_colTextoAviso());
  nMotivosRechazo_ = 1;
  common::ClearCollection(*m_colTextoMotivosRechazo());
  common::ClearCollection(*m_colCodigoMotivosRechazo());
  // The members can be used directly because the accessor calls above have just created any list
  // that was missing.
  codigoMotivos_->Add(platform::Variant("errorInterface" + platform::VersionText()));
  textoMotivos_->Add(platform::Variant(kInternalFailureText));
}

// Runs ToXML for its trace only; automation callers get null.
std::shared_ptr<platform::xml::NodeListObject> CRespuestaPeticion::ToXMLObject() {
  ToXML();
  return nullptr;
}

bool CRespuestaPeticion::FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list) {
  return ReadNodes(list ? &list->list() : nullptr);
}

}  // namespace dispensing
