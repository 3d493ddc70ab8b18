// Bookmarks and reusable blocks: the objects as written, the tree that mutool
// reads back, the failures at close, and blocks placed on pages.
#include <gtest/gtest.h>

#include <regex>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/error.h"
#include "tests/support/error_of.h"

using pdf::cPDF;

namespace {

std::string Bytes(const cPDF& doc) {
  auto v = doc.GetPDFStream();
  return std::string(v.begin(), v.end());
}

// The dictionary of object n as written (between "n 0 obj" and "endobj").
std::string Object(const std::string& pdf, int n) {
  const std::string head = "\r" + std::to_string(n) + " 0 obj\r";
  std::size_t at = pdf.find(head);
  if (at == std::string::npos) return "<missing>";
  at += head.size();
  return pdf.substr(at, pdf.find("endobj\r", at) - at);
}

using testsupport::ErrorOf;

// mutool's reading of the outline, and that it shows the objects without complaint.
std::string MutoolOutline(const std::string& path) {
  auto shown = pdftest::RunTool({"mutool", "show", path, "outline"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  return shown.out;
}

}  // namespace

TEST(PdfOutlines, TreeAsWrittenAndAsMutoolReadsIt) {
  pdftest::TempDir dir;
  const std::string path = dir / "outlines.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  doc.NewPage(pdf::A4_Vertical);
  doc.NewPage(pdf::A4_Horizontal);
  EXPECT_EQ(doc.AddOutline("A", "Índice"), 2);  // the page being written
  doc.AddOutline("A1", "Primero", "A", 1, 100, 20, 75);
  doc.AddOutline("A2", "Segundo", "A", 2, 100);
  doc.AddOutline("B", "Anexo", "0", 1, 0, 0, 150);
  doc.AddOutline("B1", "Tabla", "B", 1);
  doc.AddOutline("a", "Repetido");  // the name is held, in another case: dropped
  EXPECT_EQ(doc.Outlines()->Count(), 5);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");

  // Pages 5-7 and 8-10; resources 4, catalog 2 naming the root 11, bookmarks 12-16.
  const std::string bytes = pdftest::ReadBytes(path);
  EXPECT_NE(Object(bytes, 2).find("/Outlines 11 0 R\r/PageMode /UseOutlines\r"), std::string::npos);
  EXPECT_EQ(Object(bytes, 11), "<<\r/Type /Outlines\r/First 12 0 R\r/Last 15 0 R\r/Count 5\r>>\r");
  EXPECT_EQ(Object(bytes, 12),
            "<<\r/Title < CD6E64696365 > \r/First 13 0 R\r/Last 14 0 R\r/Count 2\r/Parent 11 0 R\r/Next 15 0 R\r"
            "/Dest [8 0 R /XYZ 0 595 null ]\r>>\r");
  EXPECT_EQ(Object(bytes, 13),
            "<<\r/Title < 5072696D65726F > \r/Parent 12 0 R\r/Next 14 0 R\r/Dest [5 0 R /XYZ 20 742 0.75 ]\r>>\r");
  // The view top turned with the target page's own height (landscape: 595 - 100).
  EXPECT_EQ(Object(bytes, 14),
            "<<\r/Title < 536567756E646F > \r/Parent 12 0 R\r/Prev 13 0 R\r/Dest [8 0 R /XYZ 0 495 null ]\r>>\r");
  EXPECT_EQ(Object(bytes, 15),
            "<<\r/Title < 416E65786F > \r/First 16 0 R\r/Last 16 0 R\r/Count 1\r/Parent 11 0 R\r/Prev 12 0 R\r"
            "/Dest [5 0 R /XYZ 0 842 1.5 ]\r>>\r");
  EXPECT_EQ(Object(bytes, 16), "<<\r/Title < 5461626C61 > \r/Parent 15 0 R\r/Dest [5 0 R /XYZ 0 842 null ]\r>>\r");
  EXPECT_EQ(bytes.find("Repetido"), std::string::npos);

  const std::string outline = MutoolOutline(path);
  std::vector<std::string> titles;
  // One line per bookmark: a marker, a tab per level, the title, its link.
  std::regex entry("[+|-](\\t+)\"([^\"]*)\"\\t([^\\n]*)");
  for (std::sregex_iterator it(outline.begin(), outline.end(), entry), end; it != end; ++it)
    titles.push_back(std::to_string((*it)[1].length() - 1) + " " + (*it)[2].str() + " " + (*it)[3].str());
  EXPECT_EQ(titles, (std::vector<std::string>{"0 Índice #page=2&zoom=nan,0,0", "1 Primero #page=1&zoom=75,20,100",
                                              "1 Segundo #page=2&zoom=nan,0,100", "0 Anexo #page=1&zoom=150,0,0",
                                              "1 Tabla #page=1&zoom=nan,0,0"}))
      << outline;
}

TEST(PdfOutlines, NoBookmarksNoOutlineEntries) {
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.NewPage(pdf::A4_Vertical);
  doc.PDFClose();
  const std::string bytes = Bytes(doc);
  EXPECT_EQ(Object(bytes, 2), "<<\r/Type /Catalog\r/Pages 3 0 R\r>>\r");
  EXPECT_EQ(bytes.find("/Outlines"), std::string::npos);
}

TEST(PdfOutlines, BadLinksFailTheClose) {
  struct Row {
    const char* what;
    std::string parent;
    std::int16_t page, posY;
    std::int32_t error;
  };
  for (const Row& row : {Row{"parent named by no bookmark", "Z", 1, 0, 5}, Row{"page 0", "0", 0, 0, 9},
                         Row{"page past the last", "0", 3, 0, 9}, Row{"view top past 16 bits", "0", 1, -32000, 6}}) {
    cPDF doc;
    ASSERT_TRUE(doc.PDFCreate());
    doc.NewPage(pdf::A4_Vertical);
    doc.AddOutline("X", "x", row.parent, row.page, row.posY);
    EXPECT_EQ(ErrorOf([&] { doc.PDFClose(); }), row.error) << row.what;
  }
  cPDF early;  // added before any page, the page left out: page 0
  ASSERT_TRUE(early.PDFCreate());
  EXPECT_EQ(early.AddOutline("X", "x"), 0);
  early.NewPage(pdf::A4_Vertical);
  EXPECT_EQ(ErrorOf([&] { early.PDFClose(); }), 9);
}

TEST(PdfOutlines, LateBoundPageReceivesThePageUsed) {
  auto doc = std::make_shared<cPDF>();
  doc->Call("PDFCreate");
  doc->Call("NewPage", std::int32_t{pdf::A4_Vertical});
  platform::Variant page(std::int16_t{-1});
  platform::Variant args[] = {platform::Variant("A"), platform::Variant("Título"), platform::Variant("0"), page};
  doc->Invoke("AddOutline", platform::CallKind::Method, args);
  EXPECT_EQ(args[3].ToLong(), 1);
  doc->Call("PDFClose");
  EXPECT_EQ(pdftest::CheckPdfBytes(Bytes(*doc)), "");
}

TEST(PdfBlocks, BlocksAsWrittenAndPlacedOnPages) {
  pdftest::TempDir dir;
  const std::string frame = "0 0 1 RG\r\n20 20 555 802 re S\r\n", mark = "BT /F1 24 Tf 100 500 Td (Hola) Tj ET\r\n";
  pdftest::WriteBytes(dir / "frame.txt", frame);
  pdftest::WriteBytes(dir / "mark.txt", mark);
  const std::string path = dir / "blocks.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  doc.LoadImage(pdf::Picture{1, 1, {0, 0, 0}}, "img");
  doc.CreaBloque("Marco", dir / "frame.txt");
  doc.CreaBloque("Marca", dir / "mark.txt");
  for (auto size : {pdf::A4_Vertical, pdf::A4_Horizontal}) {
    doc.NewPage(size);
    doc.WBloque("Marco");
    doc.WBloque("Marca");
  }
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");

  // Image 5; blocks 6 (length 7) and 8 (length 9): the file's bytes and one CR.
  const std::string bytes = pdftest::ReadBytes(path);
  EXPECT_EQ(Object(bytes, 6),
            "<<\r/Type /XObject\r/Subtype /Form\r/FormType 1\r/BBox [0 0 595.2 842]\r/Matrix [1 0 0 1 0 0]\r"
            "/Name /Marco\r/ColorSpace /DeviceRGB\r/Length 7 0 R\r>>\rstream\r\n" +
                frame + "\rendstream\r");
  EXPECT_EQ(Object(bytes, 7), std::to_string(frame.size() + 1) + "\r");
  EXPECT_EQ(Object(bytes, 9), std::to_string(mark.size() + 1) + "\r");
  EXPECT_NE(bytes.find("/XObject \r<<\r/img 5 0 R\r/Marco 6 0 R\r/Marca 8 0 R\r\r>>\r"), std::string::npos);
  // The blocks' streams come first, then the two pages'.
  EXPECT_EQ(pdftest::PageContent(bytes, 2), "/Marco Do\r/Marca Do\r");
  EXPECT_EQ(pdftest::PageContent(bytes, 3), "/Marco Do\r/Marca Do\r");
  for (const char* object : {"6", "8"}) {
    auto shown = pdftest::RunTool({"mutool", "show", path, object});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
  }
  // Both pages, portrait and landscape, show the block's text.
  auto text = pdftest::RunTool({"pdftotext", path, "-"}).out;
  const std::size_t pageBreak = text.find('\f');
  ASSERT_NE(pageBreak, std::string::npos) << text;
  EXPECT_NE(text.substr(0, pageBreak).find("Hola"), std::string::npos) << text;
  EXPECT_NE(text.substr(pageBreak).find("Hola"), std::string::npos) << text;
}

TEST(PdfBlocks, UnreadableFileLeavesTheDocumentWhole) {
  pdftest::TempDir dir;
  pdftest::WriteBytes(dir / "empty.txt", "");
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  EXPECT_EQ(ErrorOf([&] { doc.CreaBloque("X", dir / "missing.txt"); }), 53);
  EXPECT_EQ(ErrorOf([&] { doc.CreaBloque("X", dir / "empty.txt"); }), 62);
  doc.NewPage(pdf::A4_Vertical);
  doc.WBloque("Y");  // a name no block has: written all the same
  doc.PDFClose();
  EXPECT_EQ(doc.Bloques()->Count(), 0);
  EXPECT_EQ(pdftest::PageContent(Bytes(doc)), "/Y Do\r");
  pdftest::TempDir out;
  pdftest::WriteBytes(out / "doc.pdf", Bytes(doc));
  EXPECT_EQ(pdftest::RunTool({"qpdf", "--check", out / "doc.pdf"}).status, 0);
}

TEST(PdfBlocks, NamesAreWrittenInNameSyntaxEverywhere) {
  // A blank, a "#" and a delimiter are escaped as "#" and two digits in the
  // resource entry, in the block's own /Name and in the line that places it.
  pdftest::TempDir dir;
  pdftest::WriteBytes(dir / "frame.txt", "0 0 1 RG\r\n20 20 555 802 re S\r\n");
  const std::string path = dir / "names.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  const struct {
    std::string name, written;
  } names[] = {{"Mi bloque", "/Mi#20bloque"}, {"Mi#1", "/Mi#231"}, {"Año(1)", "/A#F1o#281#29"}};
  for (const auto& n : names) doc.CreaBloque(n.name, dir / "frame.txt");
  doc.NewPage(pdf::A4_Vertical);
  for (const auto& n : names) doc.WBloque(n.name);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");
  const std::string bytes = pdftest::ReadBytes(path);
  std::string placed;
  for (const auto& n : names) {
    EXPECT_NE(bytes.find("\r/Name " + n.written + "\r"), std::string::npos) << n.name;
    EXPECT_NE(bytes.find("\r" + n.written + " "), std::string::npos) << n.name << ": the resource entry";
    placed += n.written + " Do\r";
  }
  EXPECT_EQ(pdftest::PageContent(bytes, 3), placed);
}

TEST(PdfOutlines, TitlesOutsideTheSharedLettersAreWrittenInUtf16) {
  // "€", the dashes, the curly quotes and "™" lie in 0x80-0x9F, where
  // Windows-1252 and PDF's own text encoding differ: such a title goes as
  // UTF-16BE with its byte-order mark; one that both read alike stays as it is.
  pdftest::TempDir dir;
  const std::string path = dir / "titles.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  doc.NewPage(pdf::A4_Vertical);
  const std::vector<std::string> titles = {"€ — ™", "“Cita” – ‘breve’", "Índice", "Precio\u00a0neto"};
  for (std::size_t i = 0; i < titles.size(); ++i) doc.AddOutline("T" + std::to_string(i), titles[i]);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");
  const std::string bytes = pdftest::ReadBytes(path);
  EXPECT_NE(bytes.find("/Title < FEFF20AC0020201400202122 > \r"), std::string::npos);
  EXPECT_NE(bytes.find("/Title < CD6E64696365 > \r"), std::string::npos) << "Índice reads alike in both";
  const std::string outline = MutoolOutline(path);
  for (const std::string& title : titles)
    EXPECT_NE(outline.find("\"" + title + "\""), std::string::npos) << title << " in:\n" << outline;
}

TEST(PdfOutlines, NamesDifferingOnlyInTheCaseOfAnyLetterAreOne) {
  // Bookmark names are keys of the shared case folding: "Índice" and
  // "índice" are one name, as "Anexo" and "ANEXO" are.
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.NewPage(pdf::A4_Vertical);
  doc.AddOutline("Índice", "Primero");
  doc.AddOutline("índice", "Segundo");
  doc.AddOutline("Anexo", "Tercero");
  doc.AddOutline("ANEXO", "Cuarto");
  EXPECT_EQ(doc.Outlines()->Count(), 2);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdfBytes(Bytes(doc)), "");
}
