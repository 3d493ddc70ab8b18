// The object lists of a document: cross-reference entries, pages, images and
// blocks. They share one form (KeyedList); only `Add` differs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "pdf/writer/cobjeto.h"
#include "pdf/writer/keyed_list.h"

namespace pdf {

// The cross-reference list, keyed "N" + object number.
class cObjetos : public platform::Object, public KeyedList<cObjeto> {
 public:
  const platform::ClassInfo& Class() const override;
  // Registers an object; nullptr, adding nothing, when the number is held.
  std::shared_ptr<cObjeto> Add(std::int16_t pdfObj, std::int32_t OffSet);
  // The record of an object number, or nullptr.
  std::shared_ptr<cObjeto> FindNumber(std::int16_t pdfObj) const;
};

class cPaginas : public platform::Object, public KeyedList<cObjeto> {
 public:
  const platform::ClassInfo& Class() const override;
  std::shared_ptr<cObjeto> Add(std::optional<std::int16_t> Height = {}, std::optional<std::int16_t> Width = {});
};

class cImagenes : public platform::Object, public KeyedList<cObjeto> {
 public:
  const platform::ClassInfo& Class() const override;
  std::shared_ptr<cObjeto> Add();
};

class cBloques : public platform::Object, public KeyedList<cObjeto> {
 public:
  const platform::ClassInfo& Class() const override;
  std::shared_ptr<cObjeto> Add();
};

}  // namespace pdf
