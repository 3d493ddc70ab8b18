/*
 * Wraps a platform collection of symbol characters as a table that callers reach by name. Adding
 * and removing both change the collection first and raise the shared edit counter afterwards,
 * while enumeration works on a separate collection.
 */
#include "pdf/barcode/col_c128.h"

namespace barcode {

colC128::colC128() : items_(std::make_shared<platform::Collection>()) {}

const platform::ClassInfo& colC128::Class() const {
  static const auto info = platform::ClassInfo::Of<colC128>("colC128")
                               .Method("Add", &colC128::Add)
                               .Get("Item", &colC128::Item)
                               .Get("Count", &colC128::Count)
                               .Method("Remove", &colC128::Remove)
                               .Get("NewEnum", &colC128::NewEnum)
                               .Default("Item");
  return info;
}

std::shared_ptr<C128> colC128::Add(std::string Codigo, std::optional<std::string> sKey) {
  // The new entry has value 0 and an empty pattern until the caller sets them on the returned
  // object.
  auto item = std::make_shared<C128>();
  item->SetCodigo(std::move(Codigo));
  if (sKey && !sKey->empty())
    items_->Add(platform::Variant(item), std::move(sKey));
  else
    items_->Add(platform::Variant(item));
  // SetCodigo counted an edit before the entry was in the table; this one marks the insertion
  // itself.
  NoteCode128TableEdit();
  return item;
}

std::shared_ptr<C128> colC128::Item(const platform::Variant& index) const {
  return items_->Item(index).As<C128>();
}

std::int32_t colC128::Count() const { return items_->Count(); }

void colC128::Remove(const platform::Variant& index) {
  items_->Remove(index);
  NoteCode128TableEdit();
}

std::shared_ptr<platform::Collection> colC128::NewEnum() const {
  // Positions carry over but keys do not. The next call replaces the held copy.
  auto copy = std::make_shared<platform::Collection>();
  for (const platform::Variant& item : *items_) copy->Add(item);
  // Held here too, so that an enumeration over the result alone outlives the call.
  enumerated_ = copy;
  return copy;
}

}  // namespace barcode
