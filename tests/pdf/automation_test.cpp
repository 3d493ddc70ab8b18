// The published classes called by member name, as automation callers do.
#include <gtest/gtest.h>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/collection.h"

using platform::Variant;

TEST(PdfAutomation, DocumentByMemberNames) {
  auto doc = std::make_shared<pdf::cPDF>();
  EXPECT_EQ(doc->Get("Producer").ToString(), "Kovel Writer");
  EXPECT_EQ(doc->Get("TextEncoding").ToLong(), pdf::WinAnsiEncoding);
  doc->Put("Title", "Hoja de dispensación");
  EXPECT_TRUE(doc->Call("pdfcreate").ToBool());  // names without regard to case
  auto fonts = doc->Get("Fonts").As<pdf::cFonts>();
  ASSERT_NE(fonts, nullptr);
  fonts->Call("Add", "F1", "Helvetica", 1);
  fonts->Call("Add", "F4", "Arial");
  EXPECT_EQ(fonts->Get("Count").ToLong(), 2);
  EXPECT_EQ(fonts->Get("Item", "f4").As<pdf::cFont>()->BaseFont(), "Arial");
  EXPECT_EQ(fonts->Get("Item", 1).As<pdf::cFont>()->Get("fType").ToLong(), pdf::Type1);
  auto all = fonts->Get("NewEnum").As<platform::Collection>();
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Count(), 2);

  doc->Call("NewPage", 0);
  EXPECT_EQ(doc->Get("PageHeight").ToLong(), 842);
  EXPECT_EQ(doc->Get("PageCount").ToLong(), 1);
  doc->Call("WTextBox", 50, 20, 100, 150, "Paciente", "F4", 10, 2);
  doc->Call("SetColors", 0);
  doc->Call("SetLineFormat");
  doc->Call("MoveTo", 20, 50);
  doc->Call("WLineTo", 560, 50.0);
  doc->Call("LineStroke");
  doc->Call("WRectangle", 100, 70, 90, 120);
  EXPECT_GT(doc->Call("GetTextWidth", "a b", "F4", 10).ToDouble(), 0);
  try {
    doc->Call("NewPage", 4, 70000, 10);
    FAIL() << "no overflow";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 6);
  }
  try {
    doc->Call("WTextBox", 50, 20);
    FAIL() << "no missing argument";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 449);
  }
  doc->Call("PDFClose");
  auto v = doc->GetPDFStream();
  std::string bytes(v.begin(), v.end());
  EXPECT_NE(bytes.find("/Title (Hoja de dispensaci\xF3n)\r"), std::string::npos);
  EXPECT_EQ(pdftest::CheckPdfBytes(bytes), "");
}

TEST(PdfAutomation, ListsByMemberNames) {
  auto pages = std::make_shared<pdf::cPaginas>();
  auto page = pages->Call("Add", 842, 595).As<pdf::cObjeto>();
  EXPECT_EQ(page->Get("Height").ToLong(), 842);
  EXPECT_EQ(pages->Get("Item", 1).As<pdf::cObjeto>()->Get("Width").ToLong(), 595);
  auto objects = std::make_shared<pdf::cObjetos>();
  objects->Call("Add", 5, 100);
  EXPECT_TRUE(objects->Call("Add", 5, 200).ToObject() == nullptr);  // a held number adds nothing
  EXPECT_EQ(objects->Get("Item", "N5").As<pdf::cObjeto>()->Get("OffSet").ToLong(), 100);
  try {
    objects->Get("Item", 2);
    FAIL();
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 9);
  }
  try {
    objects->Get("Item", "N6");
    FAIL();
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 5);
  }
  objects->Call("RemoveAll");
  EXPECT_EQ(objects->Get("Count").ToLong(), 0);
}
