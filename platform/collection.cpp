/*
 * Keeps values in order, reached by a position counted from 1 or by an optional key. values_ and
 * items_ run in step, the second holding the keys, so Add and Remove must change both at the same
 * index. Item, Remove and the before and after of Add find their place through PositionOf.
 */
#include "platform/collection.h"

#include <cmath>

namespace platform {

const ClassInfo& Collection::Class() const {
  static const auto info = ClassInfo::Of<Collection>("Collection")
                               .Get("Count", &Collection::Count)
                               .Method("Item", &Collection::Item)
                               .Method("Add", &Collection::Add)
                               .Method("Remove", &Collection::Remove)
                               .Default("Item");
  return info;
}

std::size_t Collection::PositionOf(const Variant& index) const {
  // A string is always a key, even "2"; only other types count as positions.
  if (index.Type() == VarType::String) {
    std::string key = index.ToString();
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i].key && NamesEqual(*items_[i].key, key)) return i;
    Raise(err::kInvalidProcedureCall);
  }
  if (index.IsObject()) Raise(err::kTypeMismatch);
  std::int32_t position = index.ToLong();
  // With three items, 1 to 3 pass and become indexes 0 to 2.
  if (position < 1 || position > Count()) Raise(err::kSubscriptOutOfRange);
  return static_cast<std::size_t>(position - 1);
}

Variant Collection::Item(const Variant& index) const { return values_[PositionOf(index)]; }

void Collection::Add(Variant item, std::optional<std::string> key, std::optional<Variant> before,
                     std::optional<Variant> after) {
  // All checks and lookups come before the first insert, so a refused call leaves both lists as
  // they were.
  if (key)
    for (const Entry& e : items_)
      if (e.key && NamesEqual(*e.key, *key)) Raise(err::kDuplicateKey);
  if (before && after) Raise(err::kInvalidProcedureCall);
  std::size_t at = items_.size();
  if (before) at = PositionOf(*before);
  // After the last of three items this gives 2 + 1 = 3, the end, where insert appends.
  if (after) at = PositionOf(*after) + 1;
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Entry{std::move(key)});
}

void Collection::Remove(const Variant& index) {
  std::size_t at = PositionOf(index);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at));
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace platform
