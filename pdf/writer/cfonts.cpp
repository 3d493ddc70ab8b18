/*
 * Builds the document's font list: Add fills in a new font, stores it under its name and ties it
 * to the list's one shared link. SetDocument changes the output inside that link, so fonts handed
 * the link earlier follow along without being visited.
 */
#include "pdf/writer/cfonts.h"

#include "pdf/writer/output.h"
#include "platform/error.h"
#include "platform/hooks.h"
#include "platform/module.h"

namespace pdf {

cFonts::cFonts() : link_(std::make_shared<DocumentLink>()) {}

const platform::ClassInfo& cFonts::Class() const {
  static const auto info = platform::ClassInfo::Of<cFonts>("cFonts")
                               .Method("Add", &cFonts::Add)
                               .Get("Count", &cFonts::Count)
                               .Get("NewEnum", &cFonts::NewEnum)
                               .Get("Item", &cFonts::Item)
                               .Default("Item");
  return info;
}

std::shared_ptr<cFont> cFonts::Add(const std::string& Name, const std::string& BaseFont,
                                   std::optional<std::int32_t> fType, std::optional<std::int32_t> fStyle,
                                   std::optional<std::int32_t> Encoding) {
  auto font = std::make_shared<cFont>();
  font->SetName(Name);
  font->SetBaseFont(BaseFont);
  // Arguments left out make a TrueType font in Normal style with WinAnsiEncoding.
  font->SetfType(fType.value_or(TrueType));
  font->SetfStyle(fStyle.value_or(Normal));
  font->SetEncoding(Encoding.value_or(WinAnsiEncoding));
  // The list refuses a held name here, before the new font receives the link, and the font is
  // dropped on return.
  if (!Append(font, Name)) {
    platform::MessageBox(platform::ErrorText(platform::err::kDuplicateKey), platform::CurrentModule().title);
    return nullptr;
  }
  font->SetDocument(link_);
  return font;
}

void cFonts::SetDocument(const std::shared_ptr<Output>& output) { link_->output = output; }

}  // namespace pdf
