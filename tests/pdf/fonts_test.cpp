// Fonts: the objects written for Type 1 and TrueType fonts as the real tools
// read them, the measured widths, the fallback for a missing face, and the
// font list's failures.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/hooks.h"

using pdf::cPDF;

namespace {

// Numbers of the /Widths array and /FirstChar, /LastChar of a font object.
struct FontDict {
  int first = -1, last = -1;
  std::vector<int> widths;
};

FontDict ReadFont(const std::string& path, int object) {
  auto r = pdftest::RunTool({"qpdf", "--show-object=" + std::to_string(object), path});
  FontDict d;
  std::smatch m;
  if (std::regex_search(r.out, m, std::regex("/FirstChar (\\d+)"))) d.first = std::stoi(m[1]);
  if (std::regex_search(r.out, m, std::regex("/LastChar (\\d+)"))) d.last = std::stoi(m[1]);
  if (std::regex_search(r.out, m, std::regex("/Widths \\[([^\\]]*)\\]"))) {
    std::istringstream in(m[1].str());
    for (int w; in >> w;) d.widths.push_back(w);
  }
  return d;
}

using pdftest::OfferedFace;

}  // namespace

TEST(PdfFonts, ObjectsAsTheToolsReadThem) {
  pdftest::TempDir dir;
  const std::string path = dir / "fonts.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  auto fonts = doc.Fonts();
  fonts->Add("F1", "Times New Roman", pdf::TrueType, pdf::Italic);
  fonts->Add("F2", "Helvetica", pdf::Type1);
  fonts->Add("F3", "Palace Script MT");  // not installed: measured on the face offered instead
  fonts->Add("F4", "Arial");
  fonts->Add("F5", "Arial", pdf::TrueType, pdf::Bold);
  fonts->Add("F6", "Courier", pdf::Type1, pdf::Normal, pdf::MacRomanEncoding);
  doc.NewPage(pdf::A4_Vertical);
  doc.WTextBox(50, 20, 100, 150, "Paciente: Ñúñez", "F1", 10);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");

  auto listing = pdftest::RunTool({"pdffonts", path});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::vector<std::string> rows;
  std::istringstream in(listing.out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream cols(line);
    std::string name, type1, type2, enc, emb;
    cols >> name >> type1;
    if (type1 == "Type") cols >> type2;
    cols >> enc >> emb;
    rows.push_back(name + "|" + type1 + (type2.empty() ? "" : " " + type2) + "|" + enc + "|" + emb);
  }
  rows.erase(rows.begin(), rows.begin() + 2);
  // Each TrueType font under the name of the face measured for it.
  const std::string times = OfferedFace("Times New Roman:italic"), arial = OfferedFace("Arial");
  EXPECT_EQ(rows, (std::vector<std::string>{times + ",Italic|TrueType|WinAnsi|no", "Helvetica|Type 1|WinAnsi|no",
                                            OfferedFace("Palace Script MT") + "|TrueType|WinAnsi|no",
                                            arial + "|TrueType|WinAnsi|no", OfferedFace("Arial:bold") + ",Bold|TrueType|WinAnsi|no",
                                            "Courier|Type 1|WinAnsi|no"}));

  // Objects: page 5-7, F1 8 (descriptor) and 9, F2 10, F3 11-12, F4 13-14, F5 15-16, F6 17.
  std::vector<FontDict> trueType;
  for (int object : {9, 12, 14, 16}) {
    FontDict d = ReadFont(path, object);
    SCOPED_TRACE(object);
    EXPECT_GE(d.first, 1);
    EXPECT_EQ(static_cast<int>(d.widths.size()), d.last - d.first + 1);
    trueType.push_back(d);
  }
  // Widths in thousandths of the em, from the installed faces: Arial's "T",
  // "I", "S" and the bold face's wider "a".
  auto width = [](const FontDict& d, char c) { return d.widths[static_cast<unsigned char>(c) - d.first]; };
  EXPECT_EQ(width(trueType[2], 'T'), 611);
  EXPECT_EQ(width(trueType[2], 'I'), 278);
  EXPECT_EQ(width(trueType[2], 'S'), 667);
  EXPECT_EQ(width(trueType[2], 'a'), 556);
  EXPECT_EQ(width(trueType[3], 'a'), 556);
  EXPECT_EQ(width(trueType[3], 'b'), 611);  // the bold face, not the regular 556
  EXPECT_EQ(width(trueType[0], 'f'), 278);  // Times italic

  std::string bytes = pdftest::ReadBytes(path);
  EXPECT_NE(bytes.find("/BaseFont /Courier\r/Encoding /WinAnsiEncoding\r>>\rendobj\r"), std::string::npos);
  EXPECT_NE(bytes.find("/FontName /" + times + "\r/Flags 32 /FontBBox [ 0 -"), std::string::npos);
  EXPECT_NE(bytes.find("/Font<< \r/F1 9 0 R\r/F2 10 0 R\r/F3 12 0 R\r/F4 14 0 R\r/F5 16 0 R\r/F6 17 0 R\r\r>>\r"),
            std::string::npos);
}

TEST(PdfFonts, MeasuringForLayout) {
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.Fonts()->Add("F4", "Arial");
  // Before its first box a font has no widths: only the blanks' extra counts.
  EXPECT_EQ(doc.GetTextWidth("a b c", "F4", 10), 2.0);
  doc.NewPage(pdf::A4_Vertical);
  doc.WTextBox(50, 20, 100, 150, "TIS: ", "F4", 10);
  // 6.11 -> 6, + 2.78 -> 9, + 6.67 -> 16: rounded at every character.
  EXPECT_EQ(doc.GetTextWidth("TIS", "F4", 10), 16.0);
  EXPECT_EQ(doc.GetTextWidth("T T", "F4", 10), 16.0);  // 6, 9 (+1 extra: 10), 16
  // "Paciente: Ñúñez Ñúñez" at 10 points is about 100 points wide.
  EXPECT_EQ(doc.GetCellHeight("Paciente: Ñúñez Ñúñez", "F4", 10, 200), 10.0);
  EXPECT_EQ(doc.GetCellHeight("Paciente: Ñúñez Ñúñez", "F4", 10, 60), 30.0);
  EXPECT_EQ(doc.GetCellHeight("", "F4", 10, 60), 0.0);
  doc.PDFClose();
}

TEST(PdfFonts, DuplicateNameIsRefusedWithOneMessage) {
  std::vector<std::string> messages;
  auto previous = platform::SetMessageBoxHook(
      [&](const std::string& text, const std::string& title) { messages.push_back(title + "|" + text); });
  cPDF doc;
  auto first = doc.Fonts()->Add("F1", "Arial");
  auto second = doc.Fonts()->Add("f1", "Helvetica", pdf::Type1);
  platform::SetMessageBoxHook(previous);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(doc.Fonts()->Count(), 1);
  EXPECT_EQ(doc.Fonts()->Key("F1")->BaseFont(), "Arial");
  EXPECT_EQ(messages, std::vector<std::string>{"Interface|Esta clave ya está asociada a un elemento de esta colección"});
}

TEST(PdfFonts, KindOrStyleOutsideTheirRangeFailsTheClose) {
  for (auto [type, style] : {std::pair<int, int>{pdf::TrueType, 7}, std::pair<int, int>{5, pdf::Normal}}) {
    cPDF doc;
    ASSERT_TRUE(doc.PDFCreate());
    doc.Fonts()->Add("F1", "Arial", type, style);
    EXPECT_THROW(doc.PDFClose(), platform::Error);
  }
}

TEST(PdfFonts, LoadFontTTFNeedsADocument) {
  pdf::cFont alone;
  alone.SetName("F1");
  EXPECT_THROW(alone.LoadFontTTF("F1", "Arial"), platform::Error);
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  alone.LoadFontTTF("F1", "Arial", ",Bold");  // the thread's open document
  EXPECT_EQ(alone.pdfObj(), 6);
  doc.PDFClose();
  auto stream = doc.GetPDFStream();
  std::string bytes(stream.begin(), stream.end());
  EXPECT_NE(bytes.find("/BaseFont /" + OfferedFace("Arial") + ",Bold\r"), std::string::npos);
}
