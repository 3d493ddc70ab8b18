/*
 * Turns a parsed WSDL 1.1 document into the endpoint and the list of operations that SoapClient
 * calls. The reading follows the references of the description: from the first port with a SOAP
 * address to its binding, from there to the port type, and for each operation on to its messages
 * and their parts. A reference that leads nowhere raises kDescriptionInvalid, so a caller gets a
 * whole description or none. Find then serves the calls from the finished list, without going back
 * to the XML.
 */
#include "platform/soap/description.h"

#include "platform/automation.h"
#include "platform/soap/client.h"

namespace platform::soap::detail {
namespace {

constexpr std::string_view kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
constexpr std::string_view kSoapBindingNs = "http://schemas.xmlsoap.org/wsdl/soap/";

[[noreturn]] void Invalid(const std::string& why) {
  throw platform::Error(err::kDescriptionInvalid, "La descripción del servicio no es válida: " + why, "SoapClient");
}

// Looks at direct children only and compares namespace URIs, so the prefixes a document picks do
// not matter: the WSDL "binding" and the SOAP "binding" inside it stay apart.
std::vector<xml::Node> Elements(const xml::Node& parent, std::string_view ns, std::string_view name) {
  std::vector<xml::Node> out;
  for (xml::Node c : parent.childNodes())
    if (c.nodeType() == xml::NodeType::Element && c.namespaceURI() == ns && c.baseName() == name) out.push_back(c);
  return out;
}

// A null node stands for "none"; callers test it before use.
xml::Node First(const xml::Node& parent, std::string_view ns, std::string_view name) {
  auto all = Elements(parent, ns, name);
  return all.empty() ? xml::Node() : all.front();
}

// "tns:Order" gives "Order"; a name without a colon comes back whole.
std::string LocalPart(const std::string& qname) {
  auto colon = qname.find(':');
  return colon == std::string::npos ? qname : qname.substr(colon + 1);
}

std::string PrefixOf(const std::string& qname) {
  auto colon = qname.find(':');
  return colon == std::string::npos ? std::string() : qname.substr(0, colon);
}

// Matches on the local part alone, with letter case, among the direct children of `definitions`.
// It never returns null: a missing target raises, so callers use the result untested.
xml::Node Named(const xml::Node& definitions, std::string_view kind, const std::string& qname) {
  const std::string local = LocalPart(qname);
  for (const xml::Node& n : Elements(definitions, kWsdlNs, kind))
    if (n.getAttribute("name") == local) return n;
  Invalid("no hay " + std::string(kind) + " '" + local + "'");
}

std::vector<Part> PartsOf(const xml::Node& definitions, const xml::Node& ioElement) {
  std::vector<Part> parts;
  // An operation may lack an input or an output; that gives no parts rather than an error.
  if (!ioElement) return parts;
  xml::Node message = Named(definitions, "message", ioElement.getAttribute("message"));
  for (const xml::Node& p : Elements(message, kWsdlNs, "part")) {
    Part part;
    part.name = p.getAttribute("name");
    const std::string element = p.getAttribute("element");
    if (!element.empty()) {
      part.elementName = LocalPart(element);
      // Resolved from the part itself, since a prefix may be declared on that very element.
      part.elementNamespace = p.lookupNamespaceURI(PrefixOf(element));
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace

// The pointer aims into `operations`, so it lasts only while that list is neither changed nor
// destroyed.
const Operation* ServiceDescription::Find(std::string_view name) const {
  for (const auto& op : operations)
    if (platform::NamesEqual(op.name, name)) return &op;
  return nullptr;
}

ServiceDescription ReadDescription(const xml::Document& wsdl) {
  xml::Node definitions = wsdl.documentElement();
  if (!definitions || definitions.namespaceURI() != kWsdlNs || definitions.baseName() != "definitions")
    Invalid("no es un documento WSDL 1.1");
  const std::string targetNamespace = definitions.getAttribute("targetNamespace");

  // The first port that carries a SOAP 1.1 address.
  xml::Node port;
  xml::Node address;
  for (const xml::Node& service : Elements(definitions, kWsdlNs, "service")) {
    for (const xml::Node& p : Elements(service, kWsdlNs, "port")) {
      address = First(p, kSoapBindingNs, "address");
      if (address) {
        port = p;
        break;
      }
    }
    // The inner break leaves only the port loop. Going on to another service would overwrite
    // `address` while `port` kept the earlier match.
    if (port) break;
  }
  if (!port) Invalid("no hay ningún puerto SOAP");

  ServiceDescription out;
  out.endpoint = address.getAttribute("location");
  if (out.endpoint.empty()) Invalid("el puerto no tiene dirección");

  xml::Node binding = Named(definitions, "binding", port.getAttribute("binding"));
  xml::Node soapBinding = First(binding, kSoapBindingNs, "binding");
  if (!soapBinding) Invalid("el enlace no es SOAP 1.1");
  const std::string defaultStyle = soapBinding.getAttribute("style");
  xml::Node portType = Named(definitions, "portType", binding.getAttribute("type"));

  for (const xml::Node& bop : Elements(binding, kWsdlNs, "operation")) {
    Operation op;
    op.name = bop.getAttribute("name");
    xml::Node soapOp = First(bop, kSoapBindingNs, "operation");
    // The operation's own style wins over the binding's: "document" on the binding and "rpc" on
    // the operation gives rpc. With neither set, `rpc` stays false.
    std::string style = defaultStyle;
    if (soapOp) {
      op.soapAction = soapOp.getAttribute("soapAction");
      if (!soapOp.getAttribute("style").empty()) style = soapOp.getAttribute("style");
    }
    op.rpc = style == "rpc";
    if (xml::Node input = First(bop, kWsdlNs, "input")) {
      if (xml::Node body = First(input, kSoapBindingNs, "body")) {
        op.encoded = body.getAttribute("use") == "encoded";
        op.nameSpace = body.getAttribute("namespace");
        op.encodingStyle = body.getAttribute("encodingStyle");
      }
    }
    // Also covers a binding operation without an input or a SOAP body.
    if (op.nameSpace.empty()) op.nameSpace = targetNamespace;

    xml::Node abstract;
    for (const xml::Node& candidate : Elements(portType, kWsdlNs, "operation"))
      if (candidate.getAttribute("name") == op.name) abstract = candidate;
    if (!abstract) Invalid("la operación '" + op.name + "' no está en el tipo de puerto");
    op.input = PartsOf(definitions, First(abstract, kWsdlNs, "input"));
    op.output = PartsOf(definitions, First(abstract, kWsdlNs, "output"));
    out.operations.push_back(std::move(op));
  }
  if (out.operations.empty()) Invalid("no hay operaciones");
  return out;
}

}  // namespace platform::soap::detail
