// What readers make of the writer's texts: Windows-1252 text in a standard
// font, information strings outside ASCII, and the face name written for a
// TrueType font that is not installed.
#include <gtest/gtest.h>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"

using pdf::cPDF;

namespace {

// The first family fontconfig offers for a pattern, without blanks.
std::string OfferedFace(const std::string& pattern) {
  std::string family = pdftest::RunTool({"fc-match", "-f", "%{family[0]}", pattern}).out;
  // The PDF font listing gives face names without blanks, as in LiberationSans, so the family must
  // lose its own to compare equal.
  std::erase(family, ' ');
  return family;
}

// pdffonts prints two heading lines first, so names are taken from the third line on, each cut at
// its first blank and followed by one blank.
std::string FontNames(const std::string& path) {
  auto listing = pdftest::RunTool({"pdffonts", path});
  std::string names;
  std::size_t line = 0;
  for (std::size_t at = 0, end; (end = listing.out.find('\n', at)) != std::string::npos; at = end + 1, ++line)
    if (line >= 2) names += listing.out.substr(at, listing.out.find(' ', at) - at) + " ";
  return names;
}

}  // namespace

// The text mixes accented letters, the euro sign and an en dash, which lie outside ASCII but
// inside Windows-1252.
TEST(PdfText, StandardFontTextAndInformationReadBackWithTheirLetters) {
  pdftest::TempDir dir;
  const std::string path = dir / "text.pdf";
  const std::string text = "Año 12,50 € – Ñúñez";
  cPDF doc;
  doc.SetAuthor(text);
  doc.SetTitle("Hoja (1)");
  ASSERT_TRUE(doc.PDFCreate(path));
  doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  doc.Fonts()->Add("F2", "Symbol", pdf::Type1);
  doc.NewPage(pdf::A4_Vertical);
  doc.WTextBox(50, 20, 100, 400, text, "F1", 12);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");

  // The comparison stops after the first line end, because pdftotext adds a form feed after the
  // page. size() counts UTF-8 bytes, as does the output.
  EXPECT_EQ(pdftest::RunTool({"pdftotext", path, "-"}).out.substr(0, text.size() + 1), text + "\n");
  const std::string bytes = pdftest::ReadBytes(path);
  EXPECT_NE(bytes.find("/BaseFont /Helvetica\r/Encoding /WinAnsiEncoding\r>>"), std::string::npos);
  EXPECT_NE(bytes.find("/BaseFont /Symbol\r>>"), std::string::npos);  // keeps its own encoding
  auto info = pdftest::RunTool({"pdfinfo", "-enc", "UTF-8", path});
  EXPECT_NE(info.out.find("Author:          " + text + "\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Title:           Hoja (1)\n"), std::string::npos) << info.out;
  EXPECT_NE(bytes.find("/Title (Hoja \\(1\\))\r"), std::string::npos);  // plain ASCII stays a literal
}

TEST(PdfText, TrueTypeFaceNamedAfterTheFaceMeasured) {
  pdftest::TempDir dir;
  const std::string path = dir / "faces.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  doc.Fonts()->Add("F1", "Palace Script MT");
  doc.Fonts()->Add("F2", "Times New Roman", pdf::TrueType, pdf::Italic);
  doc.Fonts()->Add("F3", "Liberation Sans");
  doc.NewPage(pdf::A4_Vertical);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");
  const std::string script = OfferedFace("Palace Script MT");
  // With the face installed there would be no substitute to observe, so the test stops here.
  ASSERT_NE(script, "PalaceScriptMT") << "the test needs a machine without that face";
  // The names come in the order the fonts were added. The italic one carries the suffix ",Italic"
  // after the family that fontconfig offers for it.
  EXPECT_EQ(FontNames(path),
            script + " " + OfferedFace("Times New Roman:italic") + ",Italic LiberationSans ");
}
