/*
 * Implements the Add methods of the document's lists over KeyedList and describes each list's
 * members through ListInfo. Only the cross-reference list uses keys: KeyOf forms one from the
 * object number, Add refuses a number already held, and FindNumber looks up by the same key. The
 * page, image and block lists append without a key, so an item is reached by position and a lookup
 * by text raises an error.
 */
#include "pdf/writer/object_lists.h"

#include "pdf/writer/numbers.h"

namespace pdf {
namespace {

// Object 12 gives "N12"; Add and FindNumber must agree on this form.
std::string KeyOf(std::int16_t pdfObj) {
  std::string key = "N";
  key += Whole(pdfObj);
  return key;
}

// The members every list publishes after its own Add, in slot order.
template <class List>
platform::ClassInfo ListInfo(const char* name) {
  return platform::ClassInfo::Of<List>(name)
      .Method("Add", &List::Add)
      .Method("RemoveAll", &List::RemoveAll)
      .Get("Count", &List::Count)
      .Get("NewEnum", &List::NewEnum)
      .Get("Item", &List::Item)
      .Default("Item");
}

}  // namespace

const platform::ClassInfo& cObjetos::Class() const {
  static const auto info = ListInfo<cObjetos>("cObjetos");
  return info;
}

std::shared_ptr<cObjeto> cObjetos::Add(std::int16_t pdfObj, std::int32_t OffSet) {
  auto item = std::make_shared<cObjeto>();
  item->SetOffSet(OffSet);
  item->SetpdfObj(pdfObj);
  // For a number already held the new record is dropped and the first one keeps its offset.
  return Append(item, KeyOf(pdfObj)) ? item : nullptr;
}

std::shared_ptr<cObjeto> cObjetos::FindNumber(std::int16_t pdfObj) const { return Find(KeyOf(pdfObj)); }

const platform::ClassInfo& cPaginas::Class() const {
  static const auto info = ListInfo<cPaginas>("cPaginas");
  return info;
}

std::shared_ptr<cObjeto> cPaginas::Add(std::optional<std::int16_t> Height, std::optional<std::int16_t> Width) {
  auto item = std::make_shared<cObjeto>();
  // An omitted height or width is stored as 0.
  item->SetHeight(Height.value_or(0));
  item->SetWidth(Width.value_or(0));
  Append(item);
  return item;
}

const platform::ClassInfo& cImagenes::Class() const {
  static const auto info = ListInfo<cImagenes>("cImagenes");
  return info;
}

std::shared_ptr<cObjeto> cImagenes::Add() {
  auto item = std::make_shared<cObjeto>();
  Append(item);
  return item;
}

const platform::ClassInfo& cBloques::Class() const {
  static const auto info = ListInfo<cBloques>("cBloques");
  return info;
}

std::shared_ptr<cObjeto> cBloques::Add() {
  auto item = std::make_shared<cObjeto>();
  Append(item);
  return item;
}

}  // namespace pdf
