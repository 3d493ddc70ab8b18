// Internals of the XML document object: the libxml2 tree that documents, nodes
// and node lists share, and the hardened parser.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/id_index.h"

namespace platform::xml::detail {

// One parsed (or empty) libxml2 document; freed when its last holder goes.
struct Tree {
  explicit Tree(xmlDocPtr d) : doc(d) {}
  // A parsed tree whose ids the parser's own walk has already found.
  Tree(xmlDocPtr d, FoundIds ids, std::size_t textBytes)
      : doc(d), sourceBytes(textBytes), found_(std::move(ids)), idsFound_(true) {}
  ~Tree() { xmlFreeDoc(doc); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  xmlDocPtr doc;
  // The length of the text the tree was parsed from (0 for a tree built
  // otherwise): what the references of an answer may yield is weighed
  // against it.
  std::size_t sourceBytes = 0;

  // The ids of the message's Body, indexed on first use.
  const IdIndex& Ids() {
    std::call_once(idsBuilt_, [this] {
      ids_ = std::make_unique<IdIndex>(idsFound_ ? std::move(found_) : IdIndex::Collect(doc));
    });
    return *ids_;
  }

 private:
  FoundIds found_;
  bool idsFound_ = false;
  std::once_flag idsBuilt_;
  std::unique_ptr<IdIndex> ids_;
};

// What a Document handle points at: copies of the handle see the same loads.
struct DocumentState {
  std::shared_ptr<Tree> tree;
  std::string parseError;
};

std::shared_ptr<Tree> NewEmptyTree();

// Parse a text or a file; nullptr and `error` filled when it is refused.
std::shared_ptr<Tree> ParseText(std::string_view text, std::string& error);
std::shared_ptr<Tree> ParseFile(const std::string& path, std::string& error);

// Write `data` to `path` through a temporary file and a rename.
void WriteFileReplacing(const std::string& path, std::string_view data);

}  // namespace platform::xml::detail
