/*
 * Carries out the work of documents, nodes and node lists on libxml2 trees. A Document reaches its
 * tree through a shared state, so a load through one handle swaps the tree for its copies too,
 * while nodes and lists hold the tree itself and go on reading the one they came from. Node
 * pointers travel as void* and come back through AsNode. Most readers answer a null node with an
 * empty value, so calls can be chained without a test after each step.
 */
#include "platform/xml/document.h"

#include <libxml/tree.h>

#include "platform/text.h"
#include "platform/xml/tree.h"

namespace platform::xml {

using detail::DocumentState;
using detail::Tree;

namespace {

// Also takes an xmlAttr: libxml2 gives both structs the same leading fields (type, name, children,
// parent, next). Fields past those, such as ns, need the cast to xmlAttrPtr.
xmlNodePtr AsNode(void* p) { return static_cast<xmlNodePtr>(p); }

// Takes ownership of a string that libxml2 allocated, which has to go back through xmlFree.
std::string TakeString(xmlChar* s) {
  if (s == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(s));
  xmlFree(s);
  return out;
}

std::string_view View(const xmlChar* s) {
  return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text::FoldAscii(a[i]) != text::FoldAscii(b[i])) return false;
  return true;
}

std::string Str(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::string QualifiedName(const xmlNs* ns, const xmlChar* name) {
  if (ns && ns->prefix) return Str(ns->prefix) + ":" + Str(name);
  return Str(name);
}

// Level 0 and format 0 add no indentation, so the text holds just the whitespace the tree holds.
std::string Dump(xmlDocPtr doc, xmlNodePtr node) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodeDump(buf, doc, node, 0, 0);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return out;
}

std::vector<void*> ChildList(xmlNodePtr parent) {
  std::vector<void*> out;
  for (xmlNodePtr c = parent->children; c; c = c->next) out.push_back(c);
  return out;
}

}  // namespace

// ---- Document ---------------------------------------------------------------

Document::Document() : state_(std::make_shared<DocumentState>()) { state_->tree = detail::NewEmptyTree(); }

// The handle gets a state of its own around a shared tree: edits to nodes show through both, but a
// later load through either leaves the other on the old tree.
Document::Document(std::shared_ptr<Tree> tree) : state_(std::make_shared<DocumentState>()) {
  state_->tree = std::move(tree);
}

bool Document::loadXML(std::string_view text) {
  std::shared_ptr<Tree> parsed = detail::ParseText(text, state_->parseError);
  // Taken before the move below, which leaves `parsed` null whether or not parsing succeeded.
  const bool loaded = parsed != nullptr;
  state_->tree = loaded ? std::move(parsed) : detail::NewEmptyTree();
  return loaded;
}

bool Document::Load(const std::string& path) {
  std::shared_ptr<Tree> parsed = detail::ParseFile(path, state_->parseError);
  const bool loaded = parsed != nullptr;
  state_->tree = loaded ? std::move(parsed) : detail::NewEmptyTree();
  return loaded;
}

// The text is complete in memory before the target path is touched.
void Document::Save(const std::string& path) const {
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(state_->tree->doc, &mem, &size, "UTF-8", 0);
  std::string data(reinterpret_cast<const char*>(mem), mem ? static_cast<std::size_t>(size) : 0);
  xmlFree(mem);
  detail::WriteFileReplacing(path, data);
}

Node Document::documentElement() const {
  xmlNodePtr root = xmlDocGetRootElement(state_->tree->doc);
  return root ? Node(state_->tree, root) : Node();
}

NodeList Document::childNodes() const {
  // An xmlDoc starts with the same fields as an xmlNode, so its children can be listed through the
  // cast.
  return NodeList(state_->tree, ChildList(reinterpret_cast<xmlNodePtr>(state_->tree->doc)));
}

// Dumps the top-level nodes one by one, which leaves out the declaration, and parts them with line
// breaks: a comment before the root gives "<!--a-->\n<r/>".
std::string Document::xml() const {
  std::string out;
  for (xmlNodePtr c = state_->tree->doc->children; c; c = c->next) {
    if (!out.empty()) out += '\n';
    out += Dump(state_->tree->doc, c);
  }
  return out;
}

// Refers to the string in the shared state, so the next load through any copy of this handle
// changes what the caller sees.
const std::string& Document::parseError() const { return state_->parseError; }

Document Document::Clone() const {
  auto copy = std::make_shared<Tree>(xmlCopyDoc(state_->tree->doc, 1));
  // xmlCopyDoc copies only libxml2's part of the tree; this field has to be carried over by hand.
  copy->sourceBytes = state_->tree->sourceBytes;
  return Document(std::move(copy));
}

// ---- Node -------------------------------------------------------------------

NodeType Node::nodeType() const {
  if (!node_) return NodeType::Other;
  switch (AsNode(node_)->type) {
    case XML_ELEMENT_NODE: return NodeType::Element;
    case XML_ATTRIBUTE_NODE: return NodeType::Attribute;
    case XML_TEXT_NODE: return NodeType::Text;
    case XML_CDATA_SECTION_NODE: return NodeType::CData;
    case XML_PI_NODE: return NodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return NodeType::Comment;
    case XML_DOCUMENT_NODE: return NodeType::Document;
    default: return NodeType::Other;
  }
}

std::string Node::nodeName() const {
  if (!node_) return {};
  xmlNodePtr n = AsNode(node_);
  switch (n->type) {
    case XML_ELEMENT_NODE: return QualifiedName(n->ns, n->name);
    // The ns field lies outside the part that xmlAttr and xmlNode share, so it is read through the
    // attribute's own type.
    case XML_ATTRIBUTE_NODE: return QualifiedName(reinterpret_cast<xmlAttrPtr>(n)->ns, n->name);
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    default: return Str(n->name);
  }
}

bool Node::isNamed(std::string_view name) const {
  if (!node_) return false;
  const xmlNode* n = AsNode(node_);
  if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE) return EqualAsciiNoCase(nodeName(), name);
  const xmlNs* ns = n->type == XML_ELEMENT_NODE ? n->ns : reinterpret_cast<const xmlAttr*>(n)->ns;
  if (ns && ns->prefix) {
    const std::string_view prefix = View(ns->prefix);
    // The length test comes first and keeps name[prefix.size()] in range. For prefix "soap",
    // "SOAP:Body" passes and leaves "Body" to compare; "Body" alone fails.
    if (name.size() <= prefix.size() || name[prefix.size()] != ':' ||
        !EqualAsciiNoCase(prefix, name.substr(0, prefix.size())))
      return false;
    name.remove_prefix(prefix.size() + 1);
  }
  // Most names differ from `name` in their first letters: compare as the
  // name is read, without measuring it first.
  const char* own = reinterpret_cast<const char*>(n->name);
  for (char c : name)
    if (*own == '\0' || text::FoldAscii(*own++) != text::FoldAscii(c)) return false;
  // Both must end together: "id" against a node named "idx" gets through the loop but stops here
  // at 'x'.
  return *own == '\0';
}

std::string Node::baseName() const {
  if (!node_) return {};
  xmlNodePtr n = AsNode(node_);
  if (n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE || n->type == XML_PI_NODE) return Str(n->name);
  return {};
}

std::string Node::namespaceURI() const {
  if (!node_) return {};
  xmlNodePtr n = AsNode(node_);
  const xmlNs* ns = nullptr;
  if (n->type == XML_ELEMENT_NODE) ns = n->ns;
  if (n->type == XML_ATTRIBUTE_NODE) ns = reinterpret_cast<xmlAttrPtr>(n)->ns;
  return ns ? Str(ns->href) : std::string();
}

std::string Node::text() const {
  if (!node_) return {};
  // Most values are an element holding one text: read it where it stands.
  const xmlNode* n = AsNode(node_);
  if (n->type == XML_ELEMENT_NODE) {
    const xmlNode* only = n->children;
    if (only == nullptr) return {};
    // With a single text child its content is the whole value. Mixed content, CDATA or several
    // pieces go to xmlNodeGetContent below, which joins them in a new string.
    if (only->next == nullptr && only->type == XML_TEXT_NODE) return Str(only->content);
  }
  return TakeString(xmlNodeGetContent(AsNode(node_)));
}

std::string Node::nodeTypedValue() const { return text(); }

std::string Node::nodeValue() const {
  if (!node_ || AsNode(node_)->type == XML_ELEMENT_NODE || AsNode(node_)->type == XML_DOCUMENT_NODE) return {};
  return text();
}

NodeList Node::childNodes() const {
  // libxml2 keeps an attribute's value as child text nodes; they are hidden here and in
  // firstChild.
  if (!node_ || AsNode(node_)->type == XML_ATTRIBUTE_NODE) return NodeList(tree_, {});
  return NodeList(tree_, ChildList(AsNode(node_)));
}

Node Node::firstChild() const {
  if (!node_ || AsNode(node_)->type == XML_ATTRIBUTE_NODE || AsNode(node_)->children == nullptr) return {};
  return Node(tree_, AsNode(node_)->children);
}

Node Node::nextSibling() const {
  // An attribute's `next` is the element's next attribute, not a sibling node, so the walk ends
  // here.
  if (!node_ || AsNode(node_)->type == XML_ATTRIBUTE_NODE || AsNode(node_)->next == nullptr) return {};
  return Node(tree_, AsNode(node_)->next);
}

// Has no null test, so an iterator must not be advanced past the end. After the last child it
// returns null, which makes the iterator equal to end(), since nodes compare by pointer alone.
void* Node::Next(void* node) { return AsNode(node)->next; }

Node::Children Node::children() const { return Children(firstChild()); }

NodeList Node::attributes() const {
  std::vector<void*> out;
  if (node_ && AsNode(node_)->type == XML_ELEMENT_NODE)
    for (xmlAttrPtr a = AsNode(node_)->properties; a; a = a->next) out.push_back(a);
  return NodeList(tree_, std::move(out));
}

// Matches the qualified name exactly, letter case included, unlike isNamed. An absent attribute
// and an empty one both give "".
std::string Node::getAttribute(std::string_view name) const {
  for (Node a : attributes())
    if (a.nodeName() == name) return a.text();
  return {};
}

std::string Node::lookupNamespaceURI(std::string_view prefix) const {
  if (!node_) return {};
  xmlNodePtr n = AsNode(node_);
  // Scope belongs to elements, so an attribute is resolved from the element that carries it.
  if (n->type == XML_ATTRIBUTE_NODE) n = n->parent;
  if (n == nullptr || n->type != XML_ELEMENT_NODE) return {};
  // xmlSearchNs needs a terminated string, which a string_view does not promise, and takes null
  // for the default namespace.
  std::string p(prefix);
  xmlNsPtr ns = xmlSearchNs(tree_->doc, n, p.empty() ? nullptr : BAD_CAST p.c_str());
  return ns ? Str(ns->href) : std::string();
}

// The root's parent is the document node, so a walk upwards passes through a node of type Document
// before it reaches the null node.
Node Node::parentNode() const {
  if (!node_ || AsNode(node_)->parent == nullptr) return {};
  return Node(tree_, AsNode(node_)->parent);
}

Document Node::ownerDocument() const { return Document(tree_); }

std::string Node::xml() const {
  if (!node_) return {};
  xmlNodePtr n = AsNode(node_);
  if (n->type != XML_ELEMENT_NODE) return Dump(tree_->doc, n);
  // A copy in a document of its own declares whatever namespaces it borrows.
  Tree scratch(xmlNewDoc(BAD_CAST "1.0"));
  xmlNodePtr copy = xmlDocCopyNode(n, scratch.doc, 1);
  xmlDocSetRootElement(scratch.doc, copy);
  return Dump(scratch.doc, copy);
}

void Node::setText(std::string_view value) {
  if (!node_) return;
  xmlNodePtr n = AsNode(node_);
  if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_ELEMENT_NODE) {
    // For an element, xmlNodeSetContent would read entity references in its argument and turn
    // "a&amp;b" into "a&b". Emptying the element first and then appending the raw characters keeps
    // the value literal.
    xmlNodeSetContent(n, nullptr);
    xmlNodeAddContentLen(n, reinterpret_cast<const xmlChar*>(value.data()), static_cast<int>(value.size()));
  } else {
    xmlNodeSetContentLen(n, reinterpret_cast<const xmlChar*>(value.data()), static_cast<int>(value.size()));
  }
}

// ---- NodeList ---------------------------------------------------------------

Node NodeList::item(std::size_t index) const {
  // Out of range gives the null node, which further calls accept.
  if (index >= nodes_.size()) return {};
  return Node(tree_, nodes_[index]);
}

}  // namespace platform::xml
