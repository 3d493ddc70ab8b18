// The one form of the writer's lists: 1-based, in order of adding, optionally
// keyed with keys compared without regard to letter case. A missing key is
// error 5, a position out of range error 9.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/collection.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace pdf {

template <class T>
class KeyedList {
 public:
  using Ref = std::shared_ptr<T>;

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  void RemoveAll() {
    items_.clear();
    keys_.clear();
  }

  Ref At(std::int32_t position) const {
    if (position < 1 || position > Count()) platform::Raise(platform::err::kSubscriptOutOfRange);
    return items_[position - 1];
  }
  Ref Key(std::string_view key) const {
    Ref found = Find(key);
    if (!found) platform::Raise(platform::err::kInvalidProcedureCall);
    return found;
  }
  // By position when the value is a number, by key when it is text.
  Ref Item(const platform::Variant& indexOrKey) const {
    if (indexOrKey.Type() == platform::VarType::String) return Key(indexOrKey.ToString());
    return At(indexOrKey.ToLong());
  }

  Ref Find(std::string_view key) const {
    auto it = keys_.find(platform::text::FoldCase(key));
    return it == keys_.end() ? nullptr : items_[it->second];
  }
  const std::vector<Ref>& Items() const { return items_; }

  // The items in order in a new Collection: what automation callers enumerate.
  platform::ObjectRef NewEnum() const {
    auto collection = std::make_shared<platform::Collection>();
    for (const Ref& item : items_) collection->Add(platform::Variant(item));
    return collection;
  }

 protected:
  // Appends `item` under `key` (no key when empty); false, adding nothing, when
  // the key is already held.
  bool Append(Ref item, std::string_view key = {}) {
    if (!key.empty()) {
      if (!keys_.emplace(platform::text::FoldCase(key), items_.size()).second) return false;
    }
    items_.push_back(std::move(item));
    return true;
  }

 private:
  std::vector<Ref> items_;
  std::unordered_map<std::string, std::size_t> keys_;
};

}  // namespace pdf
