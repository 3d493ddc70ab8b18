/*
 * Holds what is known of the card and the service user, and turns it into the XML text of a
 * prescription query. A new object takes its date from the clock, and the setters fill the rest.
 * ToXML works from ToString: it parses that text and returns the root's children, so both forms
 * carry the same fields. The card holder and the reader stay in the object and are not written to
 * the request.
 */
#include "initiator/argument.h"

#include "common/handler.h"
#include "common/log.h"
#include "common/system_errors.h"
#include "initiator/namespace_text.h"
#include "common/xml_text.h"
#include "platform/convert.h"

namespace initiator {

namespace {
constexpr std::string_view kRoot = "r58PeticionConsultaPNDPorTIS";
}  // namespace

CArgument::CArgument() {
  // One clock reading feeds both forms, so they cannot name different days when the object is made
  // around midnight.
  const double today = platform::Now();
  fecha_ = platform::FormatDate(today, "yyyy/mm/dd");
  fechaDigits_ = platform::FormatDate(today, "yyyymmdd");
}

const platform::ClassInfo& CArgument::Class() const {
  using C = CArgument;
  // The table is built on the first call and then shared by all instances.
  static const auto info = [] {
    auto table = platform::ClassInfo::Of<C>("CArgument");
    table.Property("TitularTarjeta", &C::TitularTarjeta, &C::SetTitularTarjeta)
        .Property("TIS", &C::TIS, &C::SetTIS)
        .Get("Fecha", &C::Fecha)
        .Property("Usuario", &C::Usuario, &C::SetUsuario)
        .Property("Password", &C::Password, &C::SetPassword)
        .Property("Idioma", &C::Idioma, &C::SetIdioma)
        .Property("Lector", &C::Lector, &C::SetLector)
        .Method("ToXML", &C::ToXMLObject)
        .Method("FromXML", &C::FromXMLObject)
        .Method("RequiredFields", &C::RequiredFields);
    return common::WithTransformEvents(table);
  }();
  return info;
}

std::string CArgument::ToString() {
  common::TraceScope trace("CArgument.ToString");
  std::string text;
  common::StandardHandler("CArgument.ToString", [&] {
    std::string out;
    out.reserve(256 + usuario_.size() + password_.size() + tis_.size() + NamespaceText().size());
    out.append("<").append(kRoot).append(" ").append(NamespaceText()).append(">");
    out += common::FieldElement("usuario", usuario_);
    out += common::FieldElement("passwd", password_);
    out += common::FieldElement("idioma", std::to_string(idioma_));
    out += common::FieldElement("TIS", tis_);
    out += common::FieldElement("fecha", fechaDigits_);
    out.append("</").append(kRoot).append(">").append(common::kLineEnd);
    // Assigned only once the request is whole, so an error midway leaves an empty text and not
    // half a request.
    text = std::move(out);
  });
  return text;
}

platform::xml::NodeList CArgument::ToXML() {
  common::TraceScope trace("CArgument.IObject_ToXML");
  platform::xml::NodeList nodes;
  common::StandardHandler("CArgument.IObject_ToXML", [&] {
    common::objLog().Writeln("CArgument.IObject_ToXML:Generando objeto IXMLNodeList con las propiedades de la clase");
    platform::xml::Document document;
    // A failed ToString leaves no root element to take children from, so it ends here as the bad
    // XML error.
    if (!document.loadXML(ToString())) common::RaiseSystemError(common::kErrBadXml, "CArgument.IObject_ToXML");
    nodes = document.documentElement().childNodes();
  });
  return nodes;
}

bool CArgument::FromXML(const platform::xml::NodeList&) { return false; }

// The constructor sets the date and there is no setter for it, so in practice the TIS decides.
// User and password may still be empty here.
bool CArgument::RequiredFields() { return !fecha_.empty() && !tis_.empty(); }

std::shared_ptr<platform::xml::NodeListObject> CArgument::ToXMLObject() {
  platform::xml::NodeList nodes = ToXML();
  // Automation callers get a null object for an empty list, which is how they see a failure.
  if (nodes.empty()) return nullptr;
  return std::make_shared<platform::xml::NodeListObject>(std::move(nodes));
}

bool CArgument::FromXMLObject(std::shared_ptr<platform::xml::NodeListObject> list) {
  return FromXML(platform::xml::ListOf(list));
}

}  // namespace initiator
