// The hardened parser: no network, no DTD loading, no entity declarations, and
// whitespace-only text between elements dropped.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/xml/tree.h"

namespace platform::xml::detail {
namespace {

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Set by the declaration hooks of the parse running on this thread.
thread_local bool t_entityDeclared = false;

// Any entity declaration ends the parse: documents exchanged with the service
// have no use for them, and they are how external entities and expansion
// bombs get in.
void RefuseEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  t_entityDeclared = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void RefuseUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
  t_entityDeclared = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

bool IsWhitespaceOnly(const xmlNode* n) {
  if (n->type != XML_TEXT_NODE || n->content == nullptr) return false;
  for (const xmlChar* p = n->content; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
  return true;
}

// Whitespace-only text nodes are dropped wherever they stand (an element
// holding only blanks reads as empty), except under xml:space="preserve".
// The parser's own element hooks do it: the text an element holds is tidied
// when its next child opens and when it closes, and the reference ids of a
// SOAP message's Body are taken as each element opens, while its nodes are
// fresh in the cache: no second walk over the finished tree.
struct Walk {
  struct Open {
    xmlNode* element;
    bool preserve;        // under xml:space="preserve"
    IdRegion childRegion;  // where the element's children stand
  };
  std::vector<Open> open;
  FoundIds ids;
  bool failed = false;  // out of memory: the parse was stopped
  startElementNsSAX2Func startElement;
  endElementNsSAX2Func endElement;
};

bool PreservesSpace(xmlNode* element, bool inherited) {
  if (element->properties == nullptr) return inherited;
  xmlChar* space = xmlGetNsProp(element, BAD_CAST "space", XML_XML_NAMESPACE);
  if (space == nullptr) return inherited;
  const bool preserve = xmlStrEqual(space, BAD_CAST "preserve");
  xmlFree(space);
  return preserve;
}

// Drops the whitespace-only text nodes that follow the last element child
// of `parent`: what has arrived since that child, complete now that another
// element starts or `parent` ends. Each text node is looked at once, while
// it is fresh in the cache.
void DropTrailingBlanks(xmlNode* parent) {
  for (xmlNode* c = parent->last; c != nullptr && c->type != XML_ELEMENT_NODE;) {
    xmlNode* previous = c->prev;
    if (IsWhitespaceOnly(c)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = previous;
  }
}

void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int namespaces,
                  const xmlChar** declarations, int attributes, int defaulted, const xmlChar** values) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  Walk& walk = *static_cast<Walk*>(ctxt->_private);
  if (!walk.open.empty() && walk.open.back().element == ctxt->node && !walk.open.back().preserve)
    DropTrailingBlanks(ctxt->node);
  const int depth = ctxt->nodeNr;
  walk.startElement(ctx, localname, prefix, uri, namespaces, declarations, attributes, defaulted, values);
  if (ctxt->nodeNr == depth || ctxt->node == nullptr) return;  // not built
  xmlNode* element = ctxt->node;
  const Walk::Open parent = walk.open.empty() ? Walk::Open{nullptr, false, IdRegion::Document} : walk.open.back();
  try {
    if (parent.childRegion == IdRegion::Body && element->properties != nullptr) walk.ids.Add(element);
    walk.open.push_back(
        {element, PreservesSpace(element, parent.preserve), RegionBelow(parent.childRegion, element)});
  } catch (...) {
    walk.failed = true;
    xmlStopParser(ctxt);
  }
}

void EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  Walk& walk = *static_cast<Walk*>(ctxt->_private);
  if (!walk.open.empty() && walk.open.back().element == ctxt->node) {
    if (!walk.open.back().preserve) DropTrailingBlanks(ctxt->node);
    walk.open.pop_back();
  }
  walk.endElement(ctx, localname, prefix, uri);
}

// NOBLANKS lets the parser skip most blank runs between elements before
// they become nodes (it keeps any it is unsure of, and xml:space); the
// element hooks above drop the rest.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

template <typename Read>
std::shared_ptr<Tree> ParseWith(Read read, std::size_t textBytes, std::string& error) {
  InitLibrary();
  error.clear();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  ctxt->sax->entityDecl = RefuseEntityDecl;
  ctxt->sax->unparsedEntityDecl = RefuseUnparsedEntityDecl;
  Walk walk;
  walk.startElement = ctxt->sax->startElementNs;
  walk.endElement = ctxt->sax->endElementNs;
  ctxt->sax->startElementNs = StartElement;
  ctxt->sax->endElementNs = EndElement;
  ctxt->_private = &walk;
  t_entityDeclared = false;
  xmlDocPtr doc = read(ctxt);
  if (walk.failed) {
    error = "out of memory";
  } else if (t_entityDeclared) {
    error = "entity declarations are not accepted";
  } else if (doc == nullptr || !ctxt->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    if (e && e->message) {
      error = e->message;
      while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
      if (e->line > 0) error += " (line " + std::to_string(e->line) + ")";
    } else {
      error = "not well formed";
    }
  }
  if (!error.empty() && doc != nullptr) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  t_entityDeclared = false;
  xmlFreeParserCtxt(ctxt);
  if (doc != nullptr && xmlDocGetRootElement(doc) == nullptr) {
    xmlFreeDoc(doc);
    error = "no root element";
    return nullptr;
  }
  if (doc == nullptr) return nullptr;
  try {
    return std::make_shared<Tree>(doc, std::move(walk.ids), textBytes);
  } catch (...) {
    xmlFreeDoc(doc);
    throw;
  }
}

}  // namespace

std::shared_ptr<Tree> NewEmptyTree() {
  InitLibrary();
  return std::make_shared<Tree>(xmlNewDoc(BAD_CAST "1.0"));
}

std::shared_ptr<Tree> ParseText(std::string_view text, std::string& error) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    error = "text too large";
    return nullptr;
  }
  return ParseWith(
      [&](xmlParserCtxtPtr ctxt) {
        return xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr, kOptions);
      },
      text.size(), error);
}

// The file is read here, not by libxml2, so that a path is only ever a path
// (never a URL, never a compressed file).
std::shared_ptr<Tree> ParseFile(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  std::string text;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) {
    error = "cannot read " + path;
    return nullptr;
  }
  return ParseText(text, error);
}

}  // namespace platform::xml::detail
