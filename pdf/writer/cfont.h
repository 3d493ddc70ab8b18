// One font of a document under a short resource name ("F1"): a standard Type 1
// font, written as a bare dictionary, or an installed TrueType face referenced
// by name with its measured widths (never embedded). The font also lays out
// the text boxes drawn with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/writer/enums.h"
#include "pdf/writer/font_metrics.h"
#include "platform/automation.h"

namespace pdf {

class Output;
struct DocumentLink;

class cFont : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  const std::string& Name() const { return name_; }
  void SetName(std::string v) { name_ = std::move(v); }
  const std::string& BaseFont() const { return baseFont_; }
  void SetBaseFont(std::string v) { baseFont_ = std::move(v); }
  std::int32_t Encoding() const { return encoding_; }
  void SetEncoding(std::int32_t v) { encoding_ = v; }
  std::int16_t pdfObj() const { return pdfObj_; }
  void SetpdfObj(std::int16_t v) { pdfObj_ = v; }
  std::int32_t fType() const { return fType_; }
  void SetfType(std::int32_t v) { fType_ = v; }
  std::int32_t fStyle() const { return fStyle_; }
  void SetfStyle(std::int32_t v) { fStyle_ = v; }

  // Measures the face (in this font's style) and writes its descriptor and
  // font dictionary at once, into the document of the font's list (or the
  // thread's open document); sets pdfObj. While a page is open the objects
  // follow that page.
  void LoadFontTTF(const std::string& Name, const std::string& BaseFont, std::optional<std::string> Style = {});

  // --- library-internal ---
  // LoadFontTTF into a given document.
  void WriteTrueType(Output& out, const std::string& Name, const std::string& BaseFont, std::string_view Style);
  // Writes the font's objects unless they are written already.
  void WriteFont(Output& out);
  // Lays `text` (UTF-8) out in the box; inside the text object of WTextBox.
  void WriteTextBox(Output& out, std::int16_t Top, std::int16_t Left, std::int16_t Height, std::int16_t Width,
                    std::string_view text, std::int16_t FontSize, std::int32_t vAlign, std::int32_t hAlign,
                    std::string_view FontName);
  // Width of `text` (UTF-8) in points from the stored widths.
  std::int16_t TextWidth(std::string_view text, std::int16_t FontSize, double Extra) const;
  // Lines `text` takes in `Width`; the first measures the font before.
  std::int16_t CountLinesWithMetrics(std::string_view text, std::int16_t FontSize, std::int16_t Width);
  std::int16_t CountLines(std::string_view text, std::int16_t FontSize, std::int16_t Width) const;

  void SetDocument(std::shared_ptr<DocumentLink> link) { link_ = std::move(link); }
  const Widths& LayoutWidths() const { return widths_; }
  // Widths as if measured by a text box under `boxFontName` (layout on fixed metrics).
  void SetLayoutWidths(const Widths& widths, std::string boxFontName) {
    widths_ = widths;
    lastBoxFontName_ = std::move(boxFontName);
  }

 private:
  void MeasureForLayout();

  std::string name_;
  std::string baseFont_;
  std::int32_t encoding_ = WinAnsiEncoding;
  std::int16_t pdfObj_ = 0;
  std::int32_t fType_ = TrueType;
  std::int32_t fStyle_ = Normal;

  Widths widths_{};
  std::string lastBoxFontName_;
  std::shared_ptr<DocumentLink> link_;
};

}  // namespace pdf
