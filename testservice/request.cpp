// Reading a SOAP request: Envelope / Body / operation / part / fields.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

#include "platform/text.h"
#include "testservice/service.h"

namespace testservice {
namespace {

std::string Lower(const xmlChar* s) { return platform::text::LowerAscii(reinterpret_cast<const char*>(s)); }

// Skips text and comment nodes between elements. A null node gives null, so calls can be chained
// without a check.
xmlNodePtr FirstElement(xmlNodePtr n) {
  for (n = n ? n->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

std::string Text(xmlNodePtr n) {
  xmlChar* s = xmlNodeGetContent(n);
  std::string out = s ? reinterpret_cast<const char*>(s) : "";
  xmlFree(s);
  return out;
}

// Keys are lower-cased, so lookups must use lower-case names. When an element is repeated, the
// last one wins.
Fields FieldsOf(xmlNodePtr parent) {
  Fields out;
  for (xmlNodePtr c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out[Lower(c->name)] = Text(c);
  return out;
}

// Compares the local name only, so any namespace prefix is accepted.
bool Named(xmlNodePtr n, const char* local) { return n && xmlStrcmp(n->name, BAD_CAST local) == 0; }

}  // namespace

Request ParseRequest(const std::string& body) {
  Request r;
  // xmlReadMemory takes the length as an int, so a larger body must be refused before the cast.
  if (body.size() > INT_MAX) {
    r.error = "request too large";
    return r;
  }
  xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) {
    r.error = "the request is not well-formed XML";
    return r;
  }
  xmlNodePtr envelope = xmlDocGetRootElement(doc);
  xmlNodePtr soapBody = Named(envelope, "Envelope") ? FirstElement(envelope) : nullptr;
  while (soapBody && !Named(soapBody, "Body")) soapBody = soapBody->next;
  xmlNodePtr op = soapBody ? FirstElement(soapBody) : nullptr;
  if (op == nullptr) {
    r.error = "no SOAP Envelope/Body/operation";
  } else {
    r.operation = reinterpret_cast<const char*>(op->name);
    // An operation without a part is still a valid request; its fields and items stay empty.
    if (xmlNodePtr part = FirstElement(op)) {
      r.fields = FieldsOf(part);
      // Each element inside dispensaciones becomes one item, whatever its name, in document order.
      // The batch answer relies on that order to pair outcomes with items.
      for (xmlNodePtr c = part->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Lower(c->name) == "dispensaciones")
          for (xmlNodePtr item = c->children; item; item = item->next)
            if (item->type == XML_ELEMENT_NODE) r.items.push_back(FieldsOf(item));
    }
  }
  xmlFreeDoc(doc);
  return r;
}

}  // namespace testservice
