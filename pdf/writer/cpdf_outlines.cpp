// cPDF: bookmarks, gathered while the document is open and written as one
// outline tree right after the catalog.
#include "pdf/writer/cpdf.h"
#include "pdf/writer/encoding.h"
#include "pdf/writer/numbers.h"
#include "pdf/writer/output.h"
#include "platform/error.h"

namespace pdf {

std::int16_t cPDF::AddOutline(const std::string& Name, const std::string& Text, std::optional<std::string> Parent,
                              std::optional<std::int16_t> Page, std::optional<std::int16_t> PosY,
                              std::optional<std::int16_t> PosX, std::optional<std::int16_t> PercentZoom) {
  // A page left out or given as -1 means the last page so far, and the number settled on is
  // returned. Parent "0" marks a top-level bookmark. Note that Add takes PosX before PosY, the
  // reverse of this signature.
  std::int16_t page = Page.value_or(-1);
  if (page == -1) page = PageCount();
  outlines_->Add(Name, Text, Parent.value_or("0"), page, PosX.value_or(0), PosY.value_or(0), PercentZoom.value_or(0));
  return page;
}

void cPDF::AddOutline(std::string Name, std::string Text, std::optional<std::string> Parent, platform::Variant* Page,
                      std::optional<std::int16_t> PosY, std::optional<std::int16_t> PosX,
                      std::optional<std::int16_t> PercentZoom) {
  std::optional<std::int16_t> page;
  if (Page) page = Page->ToInteger();
  // page is an optional and not a pointer, so this resolves to the overload above and does not
  // call itself.
  const std::int16_t used = AddOutline(Name, Text, std::move(Parent), page, PosY, PosX, PercentZoom);
  if (Page) *Page = platform::Variant(used);
}

void cPDF::WriteOutlines(Output& out, std::int16_t root) {
  const auto& items = outlines_->Items();
  // Every bookmark is numbered before the first is written, so that a link
  // may name a bookmark written after it.
  for (const auto& item : items) item->SetpdfObj(out.NextObjectNumber());

  // These are the first and last top-level bookmarks in list order. A single one serves as both;
  // with none, the root gets neither link.
  std::shared_ptr<cOutline> first, last;
  for (const auto& item : items)
    if (item->Parent() == "0") {
      if (!first) first = item;
      last = item;
    }
  {
    ObjectScope scope(out, root);
    out.Write(Whole(root) + " 0 obj");
    out.Write("<<");
    out.Write("/Type /Outlines");
    if (first) {
      out.Write("/First " + Ref(first->pdfObj()));
      out.Write("/Last " + Ref(last->pdfObj()));
    }
    // The count takes in the bookmarks of every level, not just those directly under the root.
    out.Write("/Count " + Whole(outlines_->Count()));
    out.Write(">>");
    out.Write("endobj");
  }

  for (const auto& item : items) {
    // The page and the parent are looked up before the object is opened, so an error from either
    // lookup does not cut this object off halfway. A parent of "0" becomes the outline root
    // itself.
    const std::string destination = item->GetDest(*paginas_->At(item->Page()));
    const std::int16_t parent = item->Parent() == "0" ? root : outlines_->Key(item->Parent())->pdfObj();
    ObjectScope scope(out, item->pdfObj());
    out.Write(Whole(item->pdfObj()) + " 0 obj");
    out.Write("<<");
    // TitleHex returns bare digits, so the angle brackets are added here. Being hexadecimal, the
    // title needs no escaping of parentheses.
    out.WriteAnsi("/Title < " + TitleHex(ToAnsi(item->Descripcion())) + " > ");
    if (item->ChildCount() > 0) {
      out.Write("/First " + Ref(item->FirstChild()->pdfObj()));
      out.Write("/Last " + Ref(item->LastChild()->pdfObj()));
      out.Write("/Count " + Whole(item->ChildCount()));
    }
    out.Write("/Parent " + Ref(parent));
    if (auto previous = item->PrevSibling()) out.Write("/Prev " + Ref(previous->pdfObj()));
    if (auto next = item->NextSibling()) out.Write("/Next " + Ref(next->pdfObj()));
    out.Write("/Dest " + destination);
    out.Write(">>");
    out.Write("endobj");
  }
}

}  // namespace pdf
