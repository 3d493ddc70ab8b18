/*
 * Works out how many bytes the walks of a batch answer would take, and charges them in one call
 * before a result is built. The constructor drives it: it gathers the codes, follows the lists and
 * has ListWeight add up the items through ResultWeight, which asks TargetWeight for fields held
 * elsewhere. These three remember weights by node, so an element named by many references is
 * measured once but still counts in the sums at each use.
 */
#include "interface/batch_walk.h"

#include <algorithm>
#include <limits>

#include "common/xml_text.h"
#include "interface/resp_error.h"

namespace dispensing {
namespace {

using platform::xml::Node;
using platform::xml::References;

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// Both stop at kMax, since a wrapped total would come out small and pass the budget. The tests
// avoid overflowing themselves: if kMax were 100, Sum(70, 40) would find 70 > 60 and give 100.
std::size_t Sum(std::size_t a, std::size_t b) { return a > kMax - b ? kMax : a + b; }
std::size_t Product(std::size_t a, std::size_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }

// What an element that stands for another weighs itself: its name, with
// neither its attributes nor its content (the reader takes the other's).
std::size_t ReferrerWeight(const Node& node) { return References::Measure(node, 0).inlineBytes; }

// Which of the four written values a field of a result sets.
constexpr std::array<std::string_view, 4> kFields = {"CODRESP", "DESCRESP", "CODDISP", "TIPRESP"};
std::size_t FieldIndex(const Node& field) {
  for (std::size_t i = 0; i < kFields.size(); ++i)
    if (field.isNamed(kFields[i])) return i;
  // Any other name gives 4, the spare slot of `written`, which the file sum leaves out.
  return kFields.size();
}

}  // namespace

std::size_t BatchWalk::EmptyResultBytes() {
  static const std::size_t bytes = CRespError().ToString().size() + common::kLineEnd.size();
  return bytes;
}

BatchWalk::BatchWalk(const platform::xml::NodeList& nodes, const References& refs) : refs_(refs) {
  std::size_t walks = 0;
  for (const Node& node : nodes) {
    if (common::UpperCase(node.nodeName()) != "RESULTRESP") continue;
    codes_.push_back(refs.Resolve(node).text());
    // The comparison is by exact text, so an empty code or "00" asks for a walk too.
    if (codes_.back() != "0") ++walks;
  }
  // With no walk to make, the lists are not even followed, so a broken reference inside them
  // raises nothing.
  if (walks == 0) return;
  std::size_t perWalk = 0;
  for (const Node& node : nodes) {
    if (common::UpperCase(node.nodeName()) != "RESPUESTAS") continue;
    const Node list = refs.Follow(node);
    lists_.push_back(list);
    perWalk = Sum(perWalk, Sum(list == node ? 0 : ReferrerWeight(node), ListWeight(list)));
  }
  if (lists_.empty()) return;
  // Three refused codes over lists weighing 2000 in total are charged 1024 + 3 * 2000 = 7024.
  refs.ChargeBytes(Sum(kFrameBytes, Product(walks, perWalk)));
}

std::size_t BatchWalk::Weighed(std::size_t bytes) {
  weighed_ = Sum(weighed_, bytes);
  if (weighed_ > refs_.left()) refs_.ChargeBytes(weighed_);  // raises 7
  return bytes;
}

std::size_t BatchWalk::ListWeight(const Node& list) {
  if (auto known = listWeights_.find(list); known != listWeights_.end()) return known->second;
  std::size_t own = ReferrerWeight(list), results = 0;
  for (const Node& child : list.children()) {
    if (child.nodeType() != platform::xml::NodeType::Element) {
      own = Sum(own, References::Measure(child, refs_.left()).inlineBytes);
      continue;
    }
    const Node item = refs_.Follow(child);
    if (!(item == child)) own = Sum(own, ReferrerWeight(child));
    results = Sum(results, ResultWeight(item));
  }
  // Only `own` is passed to Weighed, because ResultWeight has already counted the items there;
  // counting them twice could refuse an answer that fits.
  const std::size_t weight = Sum(Weighed(own), results);
  listWeights_.emplace(list, weight);
  return weight;
}

std::size_t BatchWalk::ResultWeight(const Node& item) {
  if (auto known = resultWeights_.find(item); known != resultWeights_.end()) return known->second;
  std::size_t read = ReferrerWeight(item);
  std::array<std::size_t, kFields.size() + 1> written{};  // the last slot takes the other fields
  for (const Node& field : item.children()) {
    const Node target = refs_.Follow(field);
    const References::Weight weight =
        target == field ? References::Measure(field, refs_.left()) : TargetWeight(target);
    read = Sum(read, Sum(target == field ? 0 : ReferrerWeight(field), weight.inlineBytes));
    written[FieldIndex(field)] = weight.fileText;  // a later field of a name replaces an earlier one
  }
  std::size_t file = EmptyResultBytes();
  for (std::size_t i = 0; i < kFields.size(); ++i) file = Sum(file, written[i]);
  // Repeated fields all add to `read`, while `file` holds just the last of each name. With 300
  // read and 450 for the file, the result weighs 450.
  const std::size_t weight = Weighed(std::max(read, file));
  resultWeights_.emplace(item, weight);
  return weight;
}

References::Weight BatchWalk::TargetWeight(const Node& target) {
  if (auto known = targets_.find(target); known != targets_.end()) return known->second;
  const References::Weight weight = References::Measure(target, refs_.left());
  targets_.emplace(target, weight);
  return weight;
}

}  // namespace dispensing
