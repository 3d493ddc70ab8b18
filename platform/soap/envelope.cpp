/*
 * Writes the text of a SOAP 1.1 request and turns an HTTP answer into the child nodes of its
 * result element. BuildRequest joins strings, with the operation's style choosing the wrapper
 * around the arguments. ReadAnswer parses the body, checks Envelope and Body, raises a Fault
 * before it looks at the HTTP status, and then reaches the result through the serialisation root,
 * its references and, for rpc, the output part. The functions share only constants, and problems
 * with the answer leave as platform::Error.
 */
#include "platform/soap/envelope.h"

#include "platform/soap/client.h"
#include "platform/text.h"
#include "platform/xml/references.h"

namespace platform::soap::detail {
namespace {

constexpr std::string_view kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kSource = "SoapClient";

std::string EscapeAttribute(std::string_view v) { return text::EscapeXml(v, text::Quotes::Escaped); }

std::string Trim(std::string_view s) { return std::string(text::Trim(s, " \t\r\n")); }

// Line breaks and comments between elements are child nodes too, so code that wants the first
// element has to go through this filter. Document order is kept.
std::vector<xml::Node> ElementChildren(const xml::Node& parent) {
  std::vector<xml::Node> out;
  for (xml::Node c : parent.childNodes())
    if (c.nodeType() == xml::NodeType::Element) out.push_back(c);
  return out;
}

// Matches the local name only, whatever the prefix or namespace; ReadAnswer checks the namespace
// of Body itself. No match gives an empty node, which tests as false.
xml::Node ChildNamed(const xml::Node& parent, std::string_view localName) {
  for (const xml::Node& c : ElementChildren(parent))
    if (c.baseName() == localName) return c;
  return {};
}

[[noreturn]] void NotSoap(long status, const std::string& why) {
  // An error status wins over `why`: an HTML page sent with status 502 is reported as 502, not as
  // a parse error.
  if (status >= 300)
    throw platform::Error(err::kHttpStatus, "El servicio respondió con el estado HTTP " + std::to_string(status),
                          kSource);
  throw platform::Error(err::kBadAnswer, "La respuesta del servicio no es un mensaje SOAP válido: " + why, kSource);
}

// The value of the encoding's `root` attribute, empty when absent.
std::string RootMark(const xml::Node& element) {
  for (xml::Node a : element.attributes())
    if (a.baseName() == "root" && a.namespaceURI() == kEncodingNs) return Trim(a.text());
  return {};
}

// The response element among the Body's children: the serialisation root,
// wherever the toolkit put it. One marked root="1" wins; otherwise the first
// that is neither marked root="0" nor a multi-reference target (an element
// with an id); failing both, the first child.
xml::Node SerialisationRoot(const std::vector<xml::Node>& content) {
  // Two passes, so that a later element marked as root beats an earlier unmarked one.
  for (const xml::Node& c : content) {
    const std::string mark = RootMark(c);
    if (mark == "1" || mark == "true") return c;
  }
  for (const xml::Node& c : content) {
    const std::string mark = RootMark(c);
    if (mark != "0" && mark != "false" && c.getAttribute("id").empty()) return c;
  }
  // `content` must hold at least one element; ReadAnswer returns before this call when Body is
  // empty.
  return content.front();
}

// An encoded answer may hand its result over as a reference to a
// multi-reference element anywhere in the message.
xml::Node FollowReference(const xml::References& refs, const xml::Node& result) {
  try {
    return refs.Resolve(result);
  } catch (const platform::Error&) {
    throw platform::Error(err::kBadAnswer,
                          "La respuesta del servicio hace referencia a '" + xml::Href(result) + "', que no contiene",
                          kSource);
  }
}

}  // namespace

std::string BuildRequest(const Operation& op, const xml::NodeList& arguments) {
  std::string content;
  // The nodes are already markup and go in as they stand; escaping them would turn elements into
  // text.
  for (xml::Node n : arguments) content += n.xml();

  // Only the first input part shapes the request. Without one, the arguments get no part element
  // around them.
  const Part* part = op.input.empty() ? nullptr : &op.input.front();
  std::string payload;
  if (!op.rpc && part && !part->elementName.empty()) {
    payload = "<m:" + part->elementName + " xmlns:m=\"" + EscapeAttribute(part->elementNamespace) + "\">" +
              content + "</m:" + part->elementName + ">";
  } else {
    // For rpc the part sits unprefixed inside the operation's element: operation Add with part a
    // nests as m:Add, then a, then the arguments. A document part that names no element gets the
    // part element alone.
    std::string inner = part ? "<" + part->name + ">" + content + "</" + part->name + ">" : content;
    if (op.rpc) {
      std::string open = "<m:" + op.name + " xmlns:m=\"" + EscapeAttribute(op.nameSpace) + "\"";
      // The SOAP-ENV prefix used here is declared by the Envelope written at the end, so the two
      // must keep the same name.
      if (op.encoded)
        open += " SOAP-ENV:encodingStyle=\"" +
                EscapeAttribute(op.encodingStyle.empty() ? std::string(kEncodingNs) : op.encodingStyle) + "\"";
      payload = open + ">" + inner + "</m:" + op.name + ">";
    } else {
      payload = inner;
    }
  }
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
         std::string(kEnvelopeNs) + "\" xmlns:SOAP-ENC=\"" + std::string(kEncodingNs) +
         "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
         "<SOAP-ENV:Body>" +
         payload + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::optional<xml::NodeList> ReadAnswer(const Operation& op, long status, const std::string& body,
                                        std::string& detail) {
  xml::Document doc;
  // Parsed whatever the status, because SOAP 1.1 over HTTP sends its faults with status 500 and
  // their text says more than the number.
  if (!doc.loadXML(body)) NotSoap(status, doc.parseError());
  xml::Node envelope = doc.documentElement();
  if (envelope.baseName() != "Envelope" || envelope.namespaceURI() != kEnvelopeNs)
    NotSoap(status, "falta el elemento Envelope de SOAP 1.1");
  xml::Node soapBody = ChildNamed(envelope, "Body");
  if (!soapBody || soapBody.namespaceURI() != kEnvelopeNs) NotSoap(status, "falta el elemento Body");

  auto content = ElementChildren(soapBody);
  if (!content.empty() && content.front().baseName() == "Fault" && content.front().namespaceURI() == kEnvelopeNs) {
    xml::Node fault = content.front();
    xml::Node detailNode = ChildNamed(fault, "detail");
    // Set even when the fault has no detail, so the caller's string keeps no earlier value. Only
    // the text is taken, without the markup.
    detail = detailNode ? Trim(detailNode.text()) : std::string();
    std::string text = Trim(ChildNamed(fault, "faultstring").text());
    if (text.empty()) text = Trim(ChildNamed(fault, "faultcode").text());
    if (text.empty()) text = "Error SOAP sin descripción";
    throw platform::Error(err::kFault, text, kSource);
  }
  // Well-formed SOAP without a Fault still fails on an error status. The empty reason is not used,
  // as NotSoap reports the status here.
  if (status >= 300) NotSoap(status, {});
  if (content.empty()) return std::nullopt;

  const xml::References refs(doc);
  xml::Node result = FollowReference(refs, SerialisationRoot(content));
  // In rpc style the root is a wrapper and the result is one of its children: the one named like
  // the first output part, else the first. With children x and return and an output part called
  // return, return is taken. In document style the root is itself the result.
  if (op.rpc) {
    auto parts = ElementChildren(result);
    if (parts.empty()) return std::nullopt;
    result = parts.front();
    if (!op.output.empty())
      for (const xml::Node& p : parts)
        if (p.baseName() == op.output.front().name) {
          result = p;
          break;
        }
  }
  // The root was resolved above, but an rpc part picked from inside it can be a reference of its
  // own.
  return FollowReference(refs, result).childNodes();
}

}  // namespace platform::soap::detail
