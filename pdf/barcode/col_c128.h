// The published Code 128 table: a collection of C128.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/barcode/c128.h"
#include "platform/collection.h"

namespace barcode {

class colC128 : public platform::Object {
 public:
  colC128();
  const platform::ClassInfo& Class() const override;

  // A new C128 with that Código, added at the end, under `sKey` when it is not empty.
  std::shared_ptr<C128> Add(std::string Codigo, std::optional<std::string> sKey);
  // By position (1-based) or key.
  std::shared_ptr<C128> Item(const platform::Variant& index) const;
  std::int32_t Count() const;
  void Remove(const platform::Variant& index);
  // The items to enumerate, in order: a copy, so that the table changes only
  // through its own members.
  std::shared_ptr<platform::Collection> NewEnum() const;

 private:
  std::shared_ptr<platform::Collection> items_;
  mutable std::shared_ptr<platform::Collection> enumerated_;
};

}  // namespace barcode
