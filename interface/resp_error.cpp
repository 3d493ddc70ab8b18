/*
 * Carries the four text fields of one batch result and converts them from and to XML. Both
 * createResp forms hand their nodes to Fill and differ only in how references are followed and
 * where log lines go. Late-bound callers enter through createRespObject, which ends in the first
 * of them. ToString writes element names that Fill recognises.
 */
#include "interface/resp_error.h"

#include "common/log.h"
#include "interface/answer_file.h"
#include "interface/xml_text.h"

namespace dispensing {

// The public name createResp is bound to createRespObject, since the C++ overloads take node lists
// and not the object that late-bound callers hold.
const platform::ClassInfo& CRespError::Class() const {
  using C = CRespError;
  static const auto info = platform::ClassInfo::Of<C>("CRespError")
                               .Property("Codigo", &C::Codigo, &C::SetCodigo)
                               .Property("Description", &C::Description, &C::SetDescription)
                               .Property("CodigoDispensado", &C::CodigoDispensado, &C::SetCodigoDispensado)
                               .Property("TipoRespuesta", &C::TipoRespuesta, &C::SetTipoRespuesta)
                               .Method("createResp", &C::createRespObject)
                               .Method("ToString", &C::ToString);
  return info;
}

// The name is read from the node itself and the text from the node valueOf returns, so a field
// sent by reference keeps its own name. Unknown names are only logged, and when a name occurs
// twice the last text wins.
template <class Value, class Line>
CRespError& CRespError::Fill(const platform::xml::NodeList& nodes, Value&& valueOf, Line&& writeln) {
  writeln("CRespError.createResp:inicio " + std::to_string(nodes.length()));
  for (platform::xml::Node node : nodes) {
    const std::string text = valueOf(node).text();
    writeln("CRespError.createResp:objetos " + node.nodeName() + " --> " + text);
    const std::string name = common::UpperCase(node.nodeName());
    if (name == "CODRESP") codigo_ = text;
    else if (name == "DESCRESP") description_ = text;
    else if (name == "CODDISP") codigoDispensado_ = text;
    else if (name == "TIPRESP") tipoRespuesta_ = text;
  }
  return *this;
}

CRespError& CRespError::createResp(const platform::xml::NodeList& nodes) {
  const platform::xml::References refs = ReferencesOf(nodes);
  // The lambda captures refs by reference, which works because Fill finishes before refs is
  // destroyed.
  return Fill(
      nodes, [&](const platform::xml::Node& node) { return refs.Resolve(node); },
      [](const std::string& line) { common::objLog().Writeln(line); });
}

CRespError& CRespError::createResp(const platform::xml::NodeList& nodes, const platform::xml::References& refs,
                                   common::LogAllowance& lines) {
  return Fill(
      nodes, [&](const platform::xml::Node& node) { return refs.Follow(node); },
      [&](const std::string& line) { lines.Writeln(line); });
}

std::shared_ptr<CRespError> CRespError::createRespObject(std::shared_ptr<platform::xml::NodeListObject> objNode) {
  // No handler here: a caller's Nothing is the runtime's 91, and it reaches the caller.
  if (!objNode) platform::Raise(platform::err::kObjectVariableNotSet);
  createResp(objNode->list());
  // Returns this same object, not a copy. shared_from_this needs an object already owned by a
  // shared_ptr, so a CRespError on the stack must use the C++ overloads.
  return std::static_pointer_cast<CRespError>(shared_from_this());
}

// Values are escaped so that a "<" or "&" in a description does not break the markup. All four
// elements are written even when their fields are empty.
std::string CRespError::ToString() const {
  std::string out = "<R58ItemRespuestaPeticionDispensacion>";
  out += common::kLineEnd;
  out += "<CodResp>" + common::EscapeXml(codigo_) + "</CodResp>";
  out += common::kLineEnd;
  out += "<DescResp>" + common::EscapeXml(description_) + "</DescResp>";
  out += common::kLineEnd;
  out += "<CodDisp>" + common::EscapeXml(codigoDispensado_) + "</CodDisp>";
  out += common::kLineEnd;
  out += "<TipResp>" + common::EscapeXml(tipoRespuesta_) + "</TipResp>";
  out += common::kLineEnd;
  out += "</R58ItemRespuestaPeticionDispensacion>";
  out += common::kLineEnd;
  return out;
}

}  // namespace dispensing
