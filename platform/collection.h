// The runtime's Collection: ordered, 1-based, with optional keys compared
// without regard to letter case.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace platform {

class Collection : public Object {
 public:
  const ClassInfo& Class() const override;

  std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
  // `index` is a position (1-based; 9 when out of range) or a key (5 when missing).
  Variant Item(const Variant& index) const;
  // Adds at the end, or before / after the item that `before` / `after` names.
  // 457 when the key is already there.
  void Add(Variant item, std::optional<std::string> key = std::nullopt,
           std::optional<Variant> before = std::nullopt, std::optional<Variant> after = std::nullopt);
  void Remove(const Variant& index);

  // C++ enumeration in order.
  std::vector<Variant>::const_iterator begin() const { return values_.begin(); }
  std::vector<Variant>::const_iterator end() const { return values_.end(); }

 private:
  std::size_t PositionOf(const Variant& index) const;  // 0-based

  struct Entry {
    std::optional<std::string> key;
  };
  std::vector<Variant> values_;
  std::vector<Entry> items_;
};

}  // namespace platform
