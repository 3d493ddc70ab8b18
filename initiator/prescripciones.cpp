#include "initiator/prescripciones.h"

#include <array>
#include <utility>
#include <vector>

#include "common/handler.h"
#include "common/log.h"
#include "initiator/fecha.h"
#include "initiator/prescripcion.h"
#include "initiator/reference_table.h"
#include "common/xml_text.h"
#include "platform/convert.h"

namespace initiator {

namespace {

constexpr const char* kFromXML = "CPrescripciones.IObject_FromXML";
constexpr std::int32_t kUndefinedCode = 9999;

// The service's error codes; any other text is 9999.
constexpr std::array<std::pair<std::string_view, std::int32_t>, 14> kErrorCodes = {{
    {"ERRORACCESO", 1},
    {"R58ERRORFARMACEUTICOFARMACIA", 2},
    {"R58ERRORPACIENTENORECETA", 3},
    {"R58ERRORFORMATOFECHADISPENSACION", 4},
    {"R58ERRORCODIGOADISPENSARNOEXISTE", 5},
    {"R58ERRORPERMISOSFARMACEUTICO", 6},
    {"R58ERRORIMPORTENOVALIDO", 7},
    {"R58ERRORIMPORTEAPNOVALIDO", 8},
    {"R58ERRORPRESCRIPCIONADISPENSAR", 9},
    {"R58ERRORPRESCRIPCIONYADISPENSADA", 10},
    {"R58ERRORNOVISADA", 11},
    {"R58ERRORNOESTADOVISADAL12", 12},
    {"R58AVISOVALIDEZFECHADISPENSACION", 13},
    {"ERRORTIS", 14},
}};

// A numeric field: the value, or `whenEmpty` for an empty one, as a 16-bit
// integer (13 when not a number, 6 when out of range).
std::int16_t NumberField(const std::string& value, std::string_view whenEmpty) {
  const std::string_view text = value.empty() ? whenEmpty : std::string_view(value);
  // Nearly every field is a few plain digits, whose value is plain too.
  if (text.size() <= 4 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int16_t number = 0;
    for (char digit : text) number = static_cast<std::int16_t>(number * 10 + (digit - '0'));
    return number;
  }
  return platform::ToInteger(text);
}

constexpr const char* kResolve = "CPrescripciones.RecuperarValorNodo";

// Ends a parse whose error is already registered.
struct AnswerRefused {};

// What an array, an item or a value stands for. One that points nowhere
// fails the whole answer, its error 5 registered under the routine that
// follows references; one past the answer's budget fails it with 7.
platform::xml::Node Follow(const platform::xml::Node& node, const ReferenceTable& table) {
  platform::xml::Node target;
  if (!common::StandardHandler(kResolve, [&] { target = table.Follow(node); })) throw AnswerRefused{};
  if (!(target == node)) table.Charge(target);
  return target;
}

}  // namespace

// The error code and text are values like any other: a service may send them
// by reference too.
std::string CPrescripciones::ValueOf(const platform::xml::Node& node, const ReferenceTable& table) {
  return platform::xml::Href(node).empty() ? node.nodeTypedValue() : RecuperarValorNodo(node, table);
}

const platform::ClassInfo& CPrescripciones::Class() const {
  using C = CPrescripciones;
  static const auto info = [] {
    auto table = platform::ClassInfo::Of<C>("CPrescripciones");
    table.Get("DatosValidos", &C::DatosValidos)
        .Get("Registros", &C::Registros)
        .Get("CodigoError", &C::CodigoError)
        .Property("DescripcionError", &C::DescripcionError, &C::SetDescripcionError)
        .Method("ToXML", &C::ToXMLObject)
        .Method("FromXML", &C::FromXMLObject)
        .Method("RequiredFields", &C::RequiredFields);
    return common::WithTransformEvents(table);
  }();
  return info;
}

std::shared_ptr<platform::Collection> CPrescripciones::Registros() {
  if (!registros_) registros_ = std::make_shared<platform::Collection>();
  return registros_;
}

platform::xml::NodeList CPrescripciones::ToXML() { return {}; }
bool CPrescripciones::RequiredFields() { return false; }

bool CPrescripciones::FromXML(const platform::xml::NodeList& nodes) {
  common::objTrace().Trace(true, kFromXML);
  // The prescriptions are kept only once the whole answer has been read and
  // reports no error: a query that fails returns none.
  std::vector<std::shared_ptr<CPrescripcion>> read;
  bool refused = false;
  bool ok = common::StandardHandler(kFromXML, [&] {
    common::objLog().Writeln(std::string(kFromXML) + ":Cargando propiedades de clase a partir de un objeto NodeList");
    platform::xml::Node first = nodes.item(0);
    if (!first) platform::Raise(platform::err::kObjectVariableNotSet);  // no node, hence no document
    const ReferenceTable table(first.ownerDocument());
    try {
      for (platform::xml::Node node : nodes) {
        if (node.isNamed("CODIGOERROR")) {
          const std::string code = ValueOf(node, table);
          codigoError_ = code.empty() ? 0 : RecuperarCodigo(code);
          common::objLog().Writeln(std::string(kFromXML) + ": ERRROR: " + std::to_string(codigoError_) + " " + code);
        } else if (node.isNamed("MENSAJEERROR")) {
          // The undefined-code text wins only when the code came first.
          descripcionError_ = codigoError_ == kUndefinedCode ? std::string(kUndefinedErrorText)
                                                             : std::string(common::TrimBlanks(ValueOf(node, table)));
        } else if (node.isNamed("PRESCRIPCIONES")) {
          ReadPrescriptions(Follow(node, table), table, read);
        }
      }
    } catch (const AnswerRefused&) {
      refused = true;
    }
  });
  ok = ok && !refused;
  if (ok && codigoError_ == 0) {
    platform::Collection& registros = *Registros();
    for (auto& prescription : read) registros.Add(platform::Variant(std::move(prescription)));
  }
  common::objTrace().Trace(false, kFromXML, common::BooleanText(ok));
  return ok;
}

void CPrescripciones::ReadPrescriptions(const platform::xml::Node& list, const ReferenceTable& table,
                                        std::vector<std::shared_ptr<CPrescripcion>>& read) {
  for (const platform::xml::Node& reference : list.children()) {
    platform::xml::Node item = Follow(reference, table);
    auto prescription = std::make_shared<CPrescripcion>();
    for (const platform::xml::Node& field : item.children()) {
      if (field.isNamed("IDPRESCRIPCION")) prescription->SetIDPrescripcion(RecuperarValorNodo(field, table));
      else if (field.isNamed("CODPRODUCTO")) prescription->SetCodigoProducto(RecuperarValorNodo(field, table));
      else if (field.isNamed("FECHAPRESCRIPCION"))
        prescription->SetFechaPrescripcion(FormatearFecha(RecuperarValorNodo(field, table)));
      else if (field.isNamed("ENVASESPRESCRITOS"))
        prescription->SetEnvasesPrescritos(NumberField(RecuperarValorNodo(field, table), "1"));
      else if (field.isNamed("REGIMENRECETA"))
        prescription->SetRegimenReceta(static_cast<RegimenRecetaEnum>(NumberField(RecuperarValorNodo(field, table), "0")));
      else if (field.isNamed("VISADO"))
        prescription->SetRequiereVisado(static_cast<RequiereVisadoEnum>(NumberField(RecuperarValorNodo(field, table), "0")));
    }
    read.push_back(std::move(prescription));
  }
}

std::string CPrescripciones::RecuperarValorNodo(const platform::xml::Node& node, const ReferenceTable& table) {
  std::string value;
  if (platform::xml::Href(node).empty()) {
    value = node.nodeTypedValue();  // inline: nothing to follow
  } else {
    const platform::xml::Node target = Follow(node, table);
    value = target.nodeTypedValue();
    if (!(target == node) && common::TrimBlanks(value).empty()) value = node.nodeTypedValue();
  }
  common::objTrace().Trace(false, kResolve);
  return value;
}

std::int32_t CPrescripciones::RecuperarCodigo(std::string_view text) {
  std::int32_t code = kUndefinedCode;
  const std::string upper = common::UpperCase(text);
  for (const auto& [name, number] : kErrorCodes)
    if (upper == name) code = number;
  common::objTrace().Trace(false, "CPrescripciones.RecuperarCodigo");
  return code;
}

std::shared_ptr<platform::xml::NodeListObject> CPrescripciones::ToXMLObject() { return nullptr; }

bool CPrescripciones::FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list) {
  return FromXML(platform::xml::ListOf(list));
}

}  // namespace initiator
