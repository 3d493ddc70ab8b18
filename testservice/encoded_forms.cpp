/*
 * Rewrites a SOAP answer so that values stand in elements of their own, referred to by href.
 * ToReferenceForm parses the text, lets Mover take out what lies below the response element, links
 * the moved elements into the Body and writes the document out again. Between those steps only
 * Mover's list holds the moved elements, so each must be linked in again before the document is
 * freed, or it would leak.
 */
#include "testservice/encoded_forms.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <stdexcept>
#include <vector>

#include "testservice/wsdl.h"

namespace testservice {
namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Gives `n` itself when it is an element, else the next sibling that is one; null gives null.
xmlNodePtr FirstElement(xmlNodePtr n) {
  while (n && n->type != XML_ELEMENT_NODE) n = n->next;
  return n;
}

// Compares the local name only, so the prefix that the message uses for its envelope does not
// matter.
xmlNodePtr ChildNamed(xmlNodePtr parent, const char* name) {
  for (xmlNodePtr c = FirstElement(parent->children); c; c = FirstElement(c->next))
    if (xmlStrEqual(c->name, X(name))) return c;
  return nullptr;
}

class Mover {
 public:
  Mover(xmlDocPtr doc, xmlNodePtr envelope, ReferenceForm form) : doc_(doc), form_(form) {
    encoding_ = xmlSearchNs(doc, envelope, X("SOAP-ENC"));
  }

  // Moves every element below `parent` out, depth first; they collect in moved().
  void MoveChildrenOf(xmlNodePtr parent) {
    // Collected first, because Move unlinks each child and so clears the link to its next sibling;
    // a walk over the live list would lose its way.
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr c = FirstElement(parent->children); c; c = FirstElement(c->next)) children.push_back(c);
    for (xmlNodePtr c : children) Move(c);
  }
  const std::vector<xmlNodePtr>& moved() const { return moved_; }

 private:
  void Move(xmlNodePtr element) {
    // Children go first. With b inside a, b gets number 1 and a gets 2, and a is moved holding
    // only a reference to b.
    MoveChildrenOf(element);
    const std::string id = (form_ == ReferenceForm::Axis ? "id" : "_") + std::to_string(++count_);
    // Made before Rename, since the reference keeps the element's original name and namespace.
    xmlNodePtr stand = xmlNewDocNode(doc_, element->ns, element->name, nullptr);
    xmlNewProp(stand, X("href"), X(("#" + id).c_str()));
    xmlReplaceNode(element, stand);
    // Out of the response element, the target namespace must be declared again.
    xmlNsPtr target = xmlNewNs(element, X(kTargetNamespace), X("ns1"));
    Rename(element, target);
    xmlNewProp(element, X("id"), X(id.c_str()));
    xmlNewNsProp(element, encoding_, X("root"), X("0"));
    moved_.push_back(element);
  }

  void Rename(xmlNodePtr element, xmlNsPtr target) {
    if (form_ == ReferenceForm::Axis) {
      xmlNodeSetName(element, X("multiRef"));
      xmlSetNs(element, nullptr);
      return;
    }
    // xmlGetProp ignores the attribute's namespace, so it finds xsi:type too. "xsd:string" gives
    // the element "string" in the encoding namespace, "ns1:Card" gives "Card" in the target
    // namespace.
    xmlChar* type = xmlGetProp(element, X("type"));
    std::string t = type ? reinterpret_cast<const char*>(type) : "";
    xmlFree(type);
    const auto colon = t.find(':');
    const std::string prefix = colon == std::string::npos ? "" : t.substr(0, colon);
    const std::string local = colon == std::string::npos ? t : t.substr(colon + 1);
    // Without a type there is nothing to name the element after, so it is named as in the Axis
    // form.
    if (local.empty()) {
      xmlNodeSetName(element, X("multiRef"));
      xmlSetNs(element, nullptr);
    } else {
      xmlNodeSetName(element, X(local.c_str()));
      // xsd simple types travel as the encoding's elements of the same name.
      xmlSetNs(element, prefix == "ns1" ? target : encoding_);
    }
  }

  xmlDocPtr doc_;
  ReferenceForm form_;
  xmlNsPtr encoding_ = nullptr;
  int count_ = 0;
  std::vector<xmlNodePtr> moved_;
};

}  // namespace

std::string ToReferenceForm(const std::string& inlineAnswer, ReferenceForm form, bool first) {
  if (form == ReferenceForm::Inline) return inlineAnswer;
  xmlDocPtr doc = xmlReadMemory(inlineAnswer.data(), static_cast<int>(inlineAnswer.size()), nullptr, "UTF-8",
                                XML_PARSE_NOBLANKS | XML_PARSE_NONET);
  if (!doc) throw std::runtime_error("answer does not parse");
  xmlNodePtr envelope = xmlDocGetRootElement(doc);
  xmlNodePtr body = ChildNamed(envelope, "Body");
  xmlNodePtr response = body ? FirstElement(body->children) : nullptr;
  // A fault keeps its values inline, but the document is still written out anew.
  if (response && !xmlStrEqual(response->name, X("Fault"))) {
    Mover mover(doc, envelope, form);
    mover.MoveChildrenOf(response);
    // Both branches keep the order of moving, so a nested value stands before the one that refers
    // to it.
    for (xmlNodePtr m : mover.moved()) {
      if (first) xmlAddPrevSibling(response, m);
      else xmlAddChild(body, m);
    }
    // Moved elements may use namespaces declared on the response element, which is no longer above
    // them; this supplies declarations that are in scope at their new place.
    xmlReconciliateNs(doc, envelope);
  }
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
  // Copied with its size before libxml2's buffer is freed.
  std::string out(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
  xmlFree(text);
  xmlFreeDoc(doc);
  return out;
}

}  // namespace testservice
