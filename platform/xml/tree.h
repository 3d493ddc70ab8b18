// Internals of the XML document object: the libxml2 tree that documents, nodes
// and node lists share, and the hardened parser.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform::xml::detail {

// One parsed (or empty) libxml2 document; freed when its last holder goes.
struct Tree {
  explicit Tree(xmlDocPtr d) : doc(d) {}
  ~Tree() { xmlFreeDoc(doc); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  xmlDocPtr doc;
};

// What a Document handle points at: copies of the handle see the same loads.
struct DocumentState {
  std::shared_ptr<Tree> tree;
  std::string parseError;
};

std::shared_ptr<Tree> NewEmptyTree();

// Parse a text or a file; nullptr and `error` filled when it is refused.
xmlDocPtr ParseText(std::string_view text, std::string& error);
xmlDocPtr ParseFile(const std::string& path, std::string& error);

// Write `data` to `path` through a temporary file and a rename.
void WriteFileReplacing(const std::string& path, std::string_view data);

}  // namespace platform::xml::detail
