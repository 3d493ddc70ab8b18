// What reading a batch answer will make, weighed before any of it is made.
//
// The batch reader walks every result list once for each refused result
// code, and each walk makes one result per item: an answer of a few kB,
// whose codes, lists, items and fields stand behind references, can ask for
// millions of results and their log lines. Each result weighs what it adds
// to the answer file (its item text with the four values as that file holds
// them) or what is read to make it (names and texts, a lower bound of their
// wire size), whichever is more; every walk is charged to the message's
// budget at once, so that an answer past it is refused (7) having made
// nothing, and an answer within it writes an answer file within it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/xml/document.h"
#include "platform/xml/references.h"

namespace dispensing {

class BatchWalk {
 public:
  // Reads the result codes (each charged as any value read by reference)
  // and, when one of them asks for the walk, follows and weighs the result
  // lists and charges all the walks. Raises 5 for a reference that names
  // nothing and 7 past the budget.
  BatchWalk(const platform::xml::NodeList& nodes, const platform::xml::References& refs);

  // The text of each RESULTRESP node, in order.
  const std::vector<std::string>& Codes() const { return codes_; }
  // What each RESPUESTAS node stands for, in order; none when no code asks
  // for the walk.
  const std::vector<platform::xml::Node>& Lists() const { return lists_; }

  // A result's weight in the answer file with its four values empty.
  static std::size_t EmptyResultBytes();
  // The most the rest of an answer file takes: the root element with the
  // thread's namespace text, the result code and the list's tags.
  static constexpr std::size_t kFrameBytes = 1024;

 private:
  std::size_t ListWeight(const platform::xml::Node& list);
  std::size_t ResultWeight(const platform::xml::Node& item);
  platform::xml::References::Weight TargetWeight(const platform::xml::Node& target);
  // Counts a weight found for the first time: every one of them is taken
  // at least once by the walks, so their sum past the budget refuses the
  // answer before the rest is weighed.
  std::size_t Weighed(std::size_t bytes);

  const platform::xml::References& refs_;
  std::vector<std::string> codes_;
  std::vector<platform::xml::Node> lists_;
  std::unordered_map<platform::xml::Node, std::size_t> listWeights_, resultWeights_;
  std::unordered_map<platform::xml::Node, platform::xml::References::Weight> targets_;
  std::size_t weighed_ = 0;
};

}  // namespace dispensing
