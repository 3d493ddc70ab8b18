/*
 * Writes a document's font as PDF objects and lays out the text boxes drawn with it. WriteFont
 * sends a TrueType font through WriteTrueType, which measures the face and writes a descriptor and
 * then a dictionary; a Type 1 font gets a dictionary alone. LoadFontTTF reaches the same writer
 * once it has found an open document. Layout reads a separate table, widths_, which
 * MeasureForLayout or SetLayoutWidths must fill before TextWidth or CountLines is called, while
 * WriteTextBox measures for itself when the font name changes.
 */
#include "pdf/writer/cfont.h"

#include <algorithm>

#include "pdf/writer/encoding.h"
#include "pdf/writer/numbers.h"
#include "pdf/writer/output.h"
#include "pdf/writer/text_layout.h"
#include "platform/convert.h"
#include "platform/error.h"

namespace pdf {
namespace {

std::string_view StyleSuffix(std::int32_t style) {
  switch (style) {
    case Normal: return "";
    case Bold: return ",Bold";
    case Italic: return ",Italic";
    case BoldItalic: return ",BoldItalic";
    default: return {};
  }
}

// A blank would end a PDF name unless escaped, so "Times New Roman" goes out as "TimesNewRoman".
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace

const platform::ClassInfo& cFont::Class() const {
  static const auto info = platform::ClassInfo::Of<cFont>("cFont")
                               .Property("Name", &cFont::Name, &cFont::SetName)
                               .Property("BaseFont", &cFont::BaseFont, &cFont::SetBaseFont)
                               .Property("Encoding", &cFont::Encoding, &cFont::SetEncoding)
                               .Property("pdfObj", &cFont::pdfObj, &cFont::SetpdfObj)
                               .Property("fType", &cFont::fType, &cFont::SetfType)
                               .Property("fStyle", &cFont::fStyle, &cFont::SetfStyle)
                               .Method("LoadFontTTF", static_cast<void (cFont::*)(const std::string&, const std::string&,
                                                                                  std::optional<std::string>)>(
                                                          &cFont::LoadFontTTF));
  return info;
}

void cFont::MeasureForLayout() {
  // Layout measures the regular face whatever the style, as it always has.
  auto metrics = MeasureFace(baseFont_, false, false);
  // Codes outside the face's range keep the width they had before, zero in a new font.
  for (int code = metrics->lastChar; code >= metrics->firstChar; --code) widths_[code] = metrics->widths[code];
}

void cFont::LoadFontTTF(const std::string& Name, const std::string& BaseFont, std::optional<std::string> Style) {
  // The document of the font's list comes first; the current one serves only when that one is gone
  // or closed.
  std::shared_ptr<Output> out = link_ ? link_->output.lock() : nullptr;
  if (!out || out->Closed()) out = Output::Current();
  if (!out || out->Closed())
    platform::Raise(platform::err::kInvalidProcedureCall, "Interface", "No hay un documento PDF abierto");
  WriteTrueType(*out, Name, BaseFont, Style.value_or(""));
}

void cFont::WriteTrueType(Output& out, const std::string& Name, const std::string& BaseFont,
                          std::string_view Style) {
  // fStyle_ alone decides which face is measured; Style only ends the name in /BaseFont.
  bool bold = fStyle_ == Bold || fStyle_ == BoldItalic;
  bool italic = fStyle_ == Italic || fStyle_ == BoldItalic;
  auto m = MeasureFace(BaseFont, bold, italic);
  int widest = 0;
  std::string widths;
  // Takes both ends of the range, so /Widths has one entry per code from /FirstChar to /LastChar:
  // 32 to 255 gives 224.
  for (int code = m->firstChar; code <= m->lastChar; ++code) {
    widest = std::max(widest, m->widths[code]);
    widths += Whole(m->widths[code]);
    widths.push_back(' ');
  }
  // The name of the face actually measured: a substitute's widths never go
  // out under the name of the face that was asked for.
  std::string face = WithoutBlanks(MeasuredFaceName(*m, BaseFont));
  std::string ascent = Whole(m->ascent), descent = Whole(m->descent);

  // The descriptor is numbered and written first because the font dictionary refers to it by
  // number. The inner braces end its scope before the font's own begins.
  std::int16_t descriptor = out.NextObjectNumber();
  {
    ObjectScope scope(out, descriptor);
    out.Write(Whole(descriptor) + " 0 obj");
    out.Write("<<");
    out.Write("/Type /FontDescriptor");
    out.Write("/FontName " + PdfName(face));
    // The descent is taken as a positive number and gets its minus sign here: 212 is written as
    // -212.
    out.Write("/Flags 32 /FontBBox [ 0 -" + descent + " " + Whole(widest) + " " + ascent + " ] ");
    out.Write("/StemV 80 ");
    out.Write("/ItalicAngle 0 /CapHeight " + ascent);
    out.Write("/Ascent " + ascent + " /Descent -" + descent);
    out.Write(">>");
    out.Write("endobj");
  }
  std::int16_t font = out.NextObjectNumber();
  // Set before the dictionary is written; from here on WriteFont takes the font as done.
  pdfObj_ = font;
  ObjectScope scope(out, font);
  out.Write(Whole(font) + " 0 obj");
  out.Write("<< /Type /Font ");
  out.Write("/Subtype /TrueType");
  out.Write("/Name " + PdfName(Name));
  out.Write("/BaseFont " + PdfName(face + std::string(Style)));
  out.Write("/FirstChar " + Whole(m->firstChar));
  out.Write("/LastChar " + Whole(m->lastChar));
  out.Write("/FontDescriptor " + Whole(descriptor) + " 0 R");
  out.Write("/Encoding /WinAnsiEncoding");
  out.Write("/Widths [ " + widths + " ]");
  out.Write(">>");
  out.Write("endobj");
}

void cFont::WriteFont(Output& out) {
  if (pdfObj_ != 0) return;
  // A kind or style outside the enumerations would leave the resources naming
  // an object that was never written.
  if (fType_ == TrueType) {
    // Checked before an object number is taken, so a refused font leaves nothing half written.
    if (fStyle_ < Normal || fStyle_ > BoldItalic)
      platform::Raise(platform::err::kInvalidProcedureCall, "Interface", "Estilo de fuente no válido: " + name_);
    WriteTrueType(out, name_, baseFont_, StyleSuffix(fStyle_));
    return;
  }
  if (fType_ != Type1)
    platform::Raise(platform::err::kInvalidProcedureCall, "Interface", "Tipo de fuente no válido: " + name_);
  std::int16_t n = out.NextObjectNumber();
  pdfObj_ = n;
  ObjectScope scope(out, n);
  out.Write(Whole(n) + " 0 obj");
  out.Write("<<");
  out.Write("/Type /Font");
  out.Write("/Subtype /Type1");
  out.Write("/Name " + PdfName(name_));
  out.Write("/BaseFont " + PdfName(baseFont_));
  // Text reaches the page as Windows-1252 bytes; the two symbol fonts keep
  // their own built-in encoding.
  if (baseFont_ != "Symbol" && baseFont_ != "ZapfDingbats") out.Write("/Encoding /WinAnsiEncoding");
  out.Write(">>");
  out.Write("endobj");
}

std::int16_t cFont::TextWidth(std::string_view text, std::int16_t FontSize, double Extra) const {
  // The widths are looked up by Windows-1252 code, so the text is converted first. The pdf:: is
  // needed because this method hides the free function of the same name.
  return pdf::TextWidth(ToAnsi(text), widths_, FontSize, Extra);
}

std::int16_t cFont::CountLinesWithMetrics(std::string_view text, std::int16_t FontSize, std::int16_t Width) {
  // Replaces the stored widths on every call but leaves lastBoxFontName_ alone, so a later text
  // box under the same name lays out with these.
  MeasureForLayout();
  return CountLines(text, FontSize, Width);
}

std::int16_t cFont::CountLines(std::string_view text, std::int16_t FontSize, std::int16_t Width) const {
  // Takes the same steps as WriteTextBox up to the line breaking. CountBrokenLines and BreakLines
  // must agree, or the count will differ from the lines drawn.
  std::string split = SplitWideWords(ToAnsi(text), widths_, FontSize, Width);
  return static_cast<std::int16_t>(CountBrokenLines(SplitWords(split), widths_, FontSize, Width));
}

void cFont::WriteTextBox(Output& out, std::int16_t Top, std::int16_t Left, std::int16_t Height, std::int16_t Width,
                         std::string_view text, std::int16_t FontSize, std::int32_t vAlign, std::int32_t hAlign,
                         std::string_view FontName) {
  // Measures again only when the resource name differs from the last box's. That keeps widths
  // given through SetLayoutWidths, and also means a new BaseFont under the same name is not
  // noticed here.
  if (FontName != lastBoxFontName_) MeasureForLayout();
  std::string split = SplitWideWords(ToAnsi(text), widths_, FontSize, Width);
  auto words = SplitWords(split);
  auto lines = BreakLines(words, widths_, FontSize, Width);
  lastBoxFontName_ = std::string(FontName);

  // Top counts down from the page's upper edge while PDF's y grows upward: on a page 842 high, Top
  // 100 becomes 742.
  const std::int16_t top = platform::ToInteger(static_cast<double>(out.PageHeight()) - Top);
  const std::int16_t textHeight =
      platform::ToInteger(static_cast<double>(FontSize) * static_cast<double>(lines.size()));
  std::int16_t dy = 0;
  // Negative moves the text down. With Height 100 and three lines of size 10, dy is -70 at the
  // bottom and -35 in the middle; text taller than the box makes it positive and starts above the
  // box.
  if (vAlign == vBottom) dy = platform::ToInteger(-(static_cast<double>(Height) - textHeight));
  if (vAlign == vMiddle) dy = platform::ToInteger((static_cast<double>(Height) - textHeight) * -0.5);

  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::string line = JoinWords(words, lines[l].first, lines[l].last);
    std::int16_t lw = pdf::TextWidth(line, widths_, FontSize, 0.0);
    double ws = 0;
    std::int16_t x = Left;
    switch (hAlign) {
      case hRight: x = platform::ToInteger(static_cast<double>(Left) + Width - lw); break;
      case hCenter: x = platform::ToInteger((static_cast<double>(Width) - lw) / 2 + Left); break;
      case hjustify:
        // The last line and lines of a single word stay unstretched at the left edge.
        if (l + 1 < lines.size() && lines[l].last > lines[l].first) {
          while (pdf::TextWidth(line, widths_, FontSize, ws) < Width) ws += 0.1;
          ws -= 0.1;
        }
        break;
      default: break;
    }
    std::int16_t y =
        platform::ToInteger(static_cast<double>(top) - static_cast<double>(FontSize) * static_cast<double>(l + 1) + dy);
    out.Write("1 0 0 1 " + Whole(x) + " " + Whole(y) + " Tm");
    // Word spacing stays in force until it is set again, so it is written for every line, zero
    // included; otherwise a justified line's spacing would carry over to the next.
    out.Write(Fixed(ws, 2) + " Tw");
    out.WriteAnsi(HexShow(line));
  }
}

}  // namespace pdf
