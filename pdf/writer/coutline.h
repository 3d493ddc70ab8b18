// Bookmarks: one cOutline per bookmark, kept in a cOutlines list keyed by its
// Name. The tree is not stored: a bookmark's children are the bookmarks whose
// Parent names it, and every link is found by scanning the owner list, so the
// links are right only once close has numbered the bookmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/writer/keyed_list.h"
#include "platform/automation.h"

namespace pdf {

class cOutlines;

class cOutline : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  std::int16_t pdfObj() const { return pdfObj_; }
  void SetpdfObj(std::int16_t v) { pdfObj_ = v; }
  std::int32_t OffSet() const { return offSet_; }
  void SetOffSet(std::int32_t v) { offSet_ = v; }
  const std::string& Name() const { return name_; }
  void SetName(std::string v) { name_ = std::move(v); }
  const std::string& Descripcion() const { return descripcion_; }
  void SetDescripcion(std::string v) { descripcion_ = std::move(v); }
  // "0" for a top-level bookmark.
  const std::string& Parent() const { return parent_; }
  void SetParent(std::string v) { parent_ = std::move(v); }
  std::int16_t Page() const { return page_; }
  void SetPage(std::int16_t v) { page_ = v; }
  std::int16_t PosX() const { return posX_; }
  void SetPosX(std::int16_t v) { posX_ = v; }
  std::int16_t PosY() const { return posY_; }
  void SetPosY(std::int16_t v) { posY_ = v; }
  std::int16_t Zoom() const { return zoom_; }
  void SetZoom(std::int16_t v) { zoom_ = v; }

  // --- library-internal: tree links, children matched on Parent exactly ---
  void SetOwner(const std::shared_ptr<cOutlines>& owner) { owner_ = owner; }
  std::int16_t ChildCount() const;
  std::shared_ptr<cOutline> FirstChild() const;
  std::shared_ptr<cOutline> LastChild() const;
  std::shared_ptr<cOutline> PrevSibling() const;
  std::shared_ptr<cOutline> NextSibling() const;
  // "[<page> 0 R /XYZ <left> <top> <zoom> ]" for the page record of the target.
  std::string GetDest(const class cObjeto& page) const;

 private:
  std::shared_ptr<cOutlines> Owner() const;

  std::int16_t pdfObj_ = 0;
  std::int32_t offSet_ = 0;
  std::string name_;
  std::string descripcion_;
  std::string parent_;
  std::int16_t page_ = 0;
  std::int16_t posX_ = 0;
  std::int16_t posY_ = 0;
  std::int16_t zoom_ = 0;
  std::weak_ptr<cOutlines> owner_;
};

class cOutlines : public platform::Object, public KeyedList<cOutline> {
 public:
  const platform::ClassInfo& Class() const override;

  // --- library-internal ---
  // nullptr, adding nothing, when the Name is already held (in any case).
  std::shared_ptr<cOutline> Add(const std::string& Name, const std::string& Descripcion, const std::string& Parent,
                                std::int16_t Page, std::int16_t PosX, std::int16_t PosY, std::int16_t Zoom);
};

}  // namespace pdf
