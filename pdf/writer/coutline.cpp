/*
 * Works out the bookmark tree and builds the destination text of each bookmark. Add stores a
 * bookmark together with a weak link to its list, and the link methods scan that list on each
 * call, comparing Parent texts and, for siblings, object numbers. Siblings therefore need numbers
 * that rise in list order. Nothing is cached, so a changed Parent or number shows in the next
 * call.
 */
#include "pdf/writer/coutline.h"

#include "pdf/writer/cobjeto.h"
#include "pdf/writer/numbers.h"
#include "platform/convert.h"
#include "platform/error.h"

namespace pdf {

const platform::ClassInfo& cOutline::Class() const {
  using C = cOutline;
  static const auto info = platform::ClassInfo::Of<C>("cOutline")
                               .Property("pdfObj", &C::pdfObj, &C::SetpdfObj)
                               .Property("OffSet", &C::OffSet, &C::SetOffSet)
                               .Property("Name", &C::Name, &C::SetName)
                               .Property("Descripcion", &C::Descripcion, &C::SetDescripcion)
                               .Property("Parent", &C::Parent, &C::SetParent)
                               .Property("Page", &C::Page, &C::SetPage)
                               .Property("PosX", &C::PosX, &C::SetPosX)
                               .Property("PosY", &C::PosY, &C::SetPosY)
                               .Property("Zoom", &C::Zoom, &C::SetZoom);
  return info;
}

// The link is weak because the list already owns its bookmarks, and a strong one would keep both
// alive for good. A bookmark that has outlived its list, or never had one, raises here.
std::shared_ptr<cOutlines> cOutline::Owner() const {
  auto owner = owner_.lock();
  if (!owner) platform::Raise(platform::err::kObjectVariableNotSet, "Interface");
  return owner;
}

// Counts direct children only; grandchildren name another Parent.
std::int16_t cOutline::ChildCount() const {
  std::int16_t count = 0;
  for (const auto& item : Owner()->Items())
    if (item->Parent() == name_) ++count;
  return count;
}

std::shared_ptr<cOutline> cOutline::FirstChild() const {
  for (const auto& item : Owner()->Items())
    if (item->Parent() == name_) return item;
  return nullptr;
}

std::shared_ptr<cOutline> cOutline::LastChild() const {
  std::shared_ptr<cOutline> last;
  for (const auto& item : Owner()->Items())
    if (item->Parent() == name_) last = item;
  return last;
}

// Keeps the last match below its own number: among siblings 10, 11 and 12, the scan for 12 passes
// 10 and ends on 11. While all numbers are still 0 the result is nullptr.
std::shared_ptr<cOutline> cOutline::PrevSibling() const {
  std::shared_ptr<cOutline> previous;
  for (const auto& item : Owner()->Items())
    if (item->Parent() == parent_ && item->pdfObj() < pdfObj_) previous = item;
  return previous;
}

std::shared_ptr<cOutline> cOutline::NextSibling() const {
  for (const auto& item : Owner()->Items())
    if (item->Parent() == parent_ && item->pdfObj() > pdfObj_) return item;
  return nullptr;
}

std::string cOutline::GetDest(const cObjeto& page) const {
  // The view's top is turned with the target page's own height.
  const std::int16_t top = platform::ToInteger(static_cast<double>(page.Height()) - posY_);
  // Zoom is a percentage, so 150 becomes 1.5, and 0 becomes null, which leaves the viewer's zoom
  // unchanged. With PosY 50 on a page 842 high, the top becomes 792.
  const std::string zoom = zoom_ == 0 ? "null" : General(zoom_ / 100.0);
  std::string destination = "[";
  destination += Whole(page.pdfObj()) + " 0 R /XYZ " + Whole(posX_) + " " + Whole(top) + " " + zoom + " ]";
  return destination;
}

const platform::ClassInfo& cOutlines::Class() const {
  using C = cOutlines;
  static const auto info = platform::ClassInfo::Of<C>("cOutlines")
                               .Method("RemoveAll", &C::RemoveAll)
                               .Get("Count", &C::Count)
                               .Get("NewEnum", &C::NewEnum)
                               .Get("Item", &C::Item);
  return info;
}

// Parent is not looked up, so a child may be added before the bookmark it names.
std::shared_ptr<cOutline> cOutlines::Add(const std::string& Name, const std::string& Descripcion,
                                         const std::string& Parent, std::int16_t Page, std::int16_t PosX,
                                         std::int16_t PosY, std::int16_t Zoom) {
  if (Find(Name)) return nullptr;
  auto outline = std::make_shared<cOutline>();
  outline->SetName(Name);
  outline->SetDescripcion(Descripcion);
  outline->SetParent(Parent);
  outline->SetPage(Page);
  outline->SetPosX(PosX);
  outline->SetPosY(PosY);
  outline->SetZoom(Zoom);
  // The list must itself be held by a shared_ptr, or shared_from_this throws.
  outline->SetOwner(std::static_pointer_cast<cOutlines>(shared_from_this()));
  Append(outline, Name);
  return outline;
}

}  // namespace pdf
