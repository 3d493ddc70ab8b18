// The published classes called by member name, as automation callers do.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/collection.h"
#include "tests/support/error_of.h"

using platform::CallKind;
using platform::Variant;
using platform::VarType;
using testsupport::ErrorOf;
using namespace std::string_literals;

namespace {

std::vector<std::uint8_t> AsBytes(const std::string& s) { return {s.begin(), s.end()}; }

// A picture control: its value, the default member, is the picture.
class PictureBox : public platform::Object {
 public:
  explicit PictureBox(std::vector<std::uint8_t> picture) : picture_(std::move(picture)) {}
  const platform::ClassInfo& Class() const override {
    static const auto info =
        platform::ClassInfo::Of<PictureBox>("PictureBox").Get("Picture", &PictureBox::Picture).Default("Picture");
    return info;
  }
  std::vector<std::uint8_t> Picture() const { return picture_; }

 private:
  std::vector<std::uint8_t> picture_;
};

}  // namespace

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
  EXPECT_NE(bytes.find("/Title <FEFF0048006F006A0061002000640065002000640069007300700065006E007300610063006900F3006E>\r"), std::string::npos);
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

TEST(PdfAutomation, FileNameIsTheDefaultAndPDFCreateWritesItBack) {
  pdftest::TempDir dir;
  auto doc = std::make_shared<pdf::cPDF>();
  doc->Put("", dir / "default.pdf");
  EXPECT_EQ(doc->FileName(), dir / "default.pdf");
  EXPECT_EQ(doc->Get("").ToString(), dir / "default.pdf");

  Variant empty[] = {Variant("")};
  EXPECT_TRUE(doc->Invoke("PDFCreate", CallKind::Method, empty).ToBool());
  EXPECT_EQ(empty[0].ToString(), dir / "default.pdf") << "an empty argument receives FileName";
  doc->Call("PDFClose");
  Variant stream = doc->Call("GetPDFStream");
  ASSERT_EQ(stream.Type(), VarType::ByteArray) << "memory mode";
  std::string bytes(stream.ToBytes().begin(), stream.ToBytes().end());
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "%%EOF");
  EXPECT_FALSE(std::filesystem::exists(dir / "default.pdf"));

  auto inFile = std::make_shared<pdf::cPDF>();
  Variant path[] = {Variant(dir / "file.pdf")};
  EXPECT_TRUE(inFile->Invoke("PDFCreate", CallKind::Method, path).ToBool());
  EXPECT_EQ(path[0].ToString(), dir / "file.pdf");
  inFile->Call("NewPage", 0);
  inFile->Call("PDFClose");
  Variant none = inFile->Call("GetPDFStream");
  ASSERT_EQ(none.Type(), VarType::ByteArray);
  EXPECT_TRUE(none.ToBytes().empty()) << "file mode";
  EXPECT_EQ(pdftest::CheckPdf(dir / "file.pdf"), "");
}

TEST(PdfAutomation, TextCodesTakeAnArray) {
  auto doc = std::make_shared<pdf::cPDF>();
  ASSERT_TRUE(doc->Call("PDFCreate").ToBool());
  doc->Call("NewPage", 0);
  auto array = [](std::vector<Variant> items) { return Variant(std::move(items)); };
  doc->Call("WTextCode", pdf::BeginText, array({}));
  doc->Call("WTextCode", pdf::SetPos, array({10.5, std::int16_t{42}}));
  doc->Call("WTextCode", pdf::TextShow, array({"AB"}));
  EXPECT_EQ(ErrorOf([&] { doc->Call("WTextCode", pdf::SetPos, array({1.0})); }), 9);
  EXPECT_EQ(ErrorOf([&] { doc->Call("WTextCode", pdf::TextShow, "AB"); }), 13);
  doc->Call("WTextCode", pdf::EndText, array({}));
  doc->Call("PDFClose");
  auto v = doc->GetPDFStream();
  EXPECT_EQ(pdftest::PageContent(std::string(v.begin(), v.end())),
            pdftest::Lines({"BT", "10.5 800 Td", "<4142> Tj", "ET"}));
}

TEST(PdfAutomation, LoadImageFromBytesOrAPictureControl) {
  const auto bmp = AsBytes(pdftest::MakeBmp(2, 1, {255, 0, 0, 0, 0, 255}));
  auto doc = std::make_shared<pdf::cPDF>();
  ASSERT_TRUE(doc->Call("PDFCreate").ToBool());
  doc->Call("LoadImage", bmp, "Bytes");
  doc->Call("LoadImage", std::make_shared<PictureBox>(bmp), "Control", true);
  EXPECT_EQ(ErrorOf([&] { doc->Call("LoadImage", "not a picture", "x"); }), 13);
  EXPECT_EQ(ErrorOf([&] { doc->Call("LoadImage", platform::ObjectRef(), "x"); }), 91);
  EXPECT_EQ(ErrorOf([&] { doc->Call("LoadImage", AsBytes("GIF"), "x"); }), 481);
  doc->Call("NewPage", 0);
  doc->Call("WImage", 100, 50, 20, 40, "Bytes");
  doc->Call("WImage", 200, 50, 20, 40, "Control");
  doc->Call("PDFClose");
  auto v = doc->GetPDFStream();
  std::string bytes(v.begin(), v.end());
  const std::string head = "/BitsPerComponent 8\r/ColorSpace /DeviceRGB\r/Filter []\r/Width 2\r/Height 1\r"
                           "/Length 6\r>>\rstream\r\n";
  EXPECT_NE(bytes.find("/Name /Bytes\r" + head + "\xFF\x00\x00\x00\x00\xFF\r"s), std::string::npos);
  EXPECT_NE(bytes.find("/Name /Control\r" + head + "\x39\x39\x39\x12\x12\x12\r"), std::string::npos) << "grey";
  EXPECT_EQ(pdftest::CheckPdfBytes(bytes), "");
}

TEST(PdfAutomation, ListsAnswerTheirDefaultMember) {
  auto doc = std::make_shared<pdf::cPDF>();
  auto fonts = doc->Get("Fonts").As<pdf::cFonts>();
  auto f1 = fonts->Call("Add", "F1", "Helvetica", 1).As<pdf::cFont>();
  EXPECT_EQ(fonts->Call("", "f1").As<pdf::cFont>(), f1);
  EXPECT_EQ(fonts->Get("", 1).As<pdf::cFont>(), f1);
  auto pages = std::make_shared<pdf::cPaginas>();
  pages->Call("Add", 842, 595);
  EXPECT_EQ(pages->Get("", 1).As<pdf::cObjeto>()->Width(), 595);
  EXPECT_EQ(ErrorOf([&] { pages->Get("", 2); }), 9);
  for (platform::ObjectRef list : {platform::ObjectRef(std::make_shared<pdf::cObjetos>()),
                                   platform::ObjectRef(std::make_shared<pdf::cImagenes>()),
                                   platform::ObjectRef(std::make_shared<pdf::cBloques>())})
    EXPECT_EQ(ErrorOf([&] { list->Get("", 1); }), 9) << list->Class().Name();
}
