// The published classes called by member name, as automation callers do.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "pdf/barcode/barcode128.h"
#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/collection.h"
#include "platform/hooks.h"
#include "platform/module.h"
#include "tests/support/error_of.h"

using platform::CallKind;
using platform::Variant;
using platform::VarType;
using testsupport::ErrorOf;
using namespace std::string_literals;

namespace {

// Gives the characters as a byte vector, so that a Variant made from them holds a byte array.
// LoadImage tells the two apart: it reads bytes as a picture and answers text with error 13.
std::vector<std::uint8_t> AsBytes(const std::string& s) { return {s.begin(), s.end()}; }

// A picture control: its value, the default member, is the picture.
class PictureBox : public platform::Object {
 public:
  explicit PictureBox(std::vector<std::uint8_t> picture) : picture_(std::move(picture)) {}
  const platform::ClassInfo& Class() const override {
    // The description is built on the first call and shared by all instances. Default("Picture")
    // lets a caller that holds just the object read the picture without naming a member, which the
    // LoadImage test relies on.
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
  // The font type is left out here, which shows that a late-bound call may drop an optional
  // argument.
  fonts->Call("Add", "F4", "Arial");
  EXPECT_EQ(fonts->Get("Count").ToLong(), 2);
  // Fonts are found by key without regard to case, or by a position that counts from 1, as on the
  // next line.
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
  // Whole numbers and doubles are mixed on purpose: the call by name converts each argument to the
  // type the member takes.
  doc->Call("WLineTo", 560, 50.0);
  doc->Call("LineStroke");
  doc->Call("WRectangle", 100, 70, 90, 120);
  EXPECT_GT(doc->Call("GetTextWidth", "a b", "F4", 10).ToDouble(), 0);
  try {
    // 70000 does not fit a signed sixteen-bit number, whose largest value is 32767, so the call
    // ends in error 6, overflow.
    doc->Call("NewPage", 4, 70000, 10);
    FAIL() << "no overflow";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 6);
  }
  try {
    // The text, font and size are missing. A required argument that is left out gives error 449,
    // unlike the optional font type above.
    doc->Call("WTextBox", 50, 20);
    FAIL() << "no missing argument";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 449);
  }
  // The document is closed after two failed calls, so the check of the bytes below also shows that
  // neither left it damaged.
  doc->Call("PDFClose");
  auto v = doc->GetPDFStream();
  std::string bytes(v.begin(), v.end());
  // The title is written as UTF-16 in hex, high byte first, after the mark FEFF: "H" is 0048 and
  // "ó" is 00F3. The UTF-8 bytes of the source text must not show up here.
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
  // The key is "N" followed by the number given to Add, so 5 is found as "N5". The offset is still
  // 100, so the second Add did not overwrite the first entry.
  EXPECT_EQ(objects->Get("Item", "N5").As<pdf::cObjeto>()->Get("OffSet").ToLong(), 100);
  try {
    // The two kinds of lookup fail differently: a position past the end gives error 9, an unknown
    // key error 5.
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
  // An empty member name stands for the default member, here FileName, for writing as well as
  // reading.
  doc->Put("", dir / "default.pdf");
  EXPECT_EQ(doc->FileName(), dir / "default.pdf");
  EXPECT_EQ(doc->Get("").ToString(), dir / "default.pdf");

  // Invoke works on the caller's own array, so what PDFCreate writes into its argument can be read
  // back from the element afterwards.
  Variant empty[] = {Variant("")};
  EXPECT_TRUE(doc->Invoke("PDFCreate", CallKind::Method, empty).ToBool());
  EXPECT_EQ(empty[0].ToString(), dir / "default.pdf") << "an empty argument receives FileName";
  doc->Call("PDFClose");
  Variant stream = doc->Call("GetPDFStream");
  // An empty argument selects memory mode even though FileName is set: the argument receives the
  // name, but the document goes to the stream and no file appears under that name.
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
  // In file mode the stream is still a byte array, but an empty one, so a caller can test its
  // length without checking the type first.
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
  // The caller measures y from the top of the page and the PDF from the bottom, so 42 is written
  // as 842 - 42 = 800.
  doc->Call("WTextCode", pdf::SetPos, array({10.5, std::int16_t{42}}));
  doc->Call("WTextCode", pdf::TextShow, array({"AB"}));
  // SetPos reads two elements, so an array of one gives error 9. A plain text in place of the
  // array gives error 13 on the next line.
  EXPECT_EQ(ErrorOf([&] { doc->Call("WTextCode", pdf::SetPos, array({1.0})); }), 9);
  EXPECT_EQ(ErrorOf([&] { doc->Call("WTextCode", pdf::TextShow, "AB"); }), 13);
  doc->Call("WTextCode", pdf::EndText, array({}));
  doc->Call("PDFClose");
  auto v = doc->GetPDFStream();
  // The match is exact: the two refused calls between TextShow and EndText must have written
  // nothing.
  EXPECT_EQ(pdftest::PageContent(std::string(v.begin(), v.end())),
            pdftest::Lines({"BT", "10.5 800 Td", "<4142> Tj", "ET"}));
}

TEST(PdfAutomation, LoadImageFromBytesOrAPictureControl) {
  const auto bmp = AsBytes(pdftest::MakeBmp(2, 1, {255, 0, 0, 0, 0, 255}));
  auto doc = std::make_shared<pdf::cPDF>();
  ASSERT_TRUE(doc->Call("PDFCreate").ToBool());
  doc->Call("LoadImage", bmp, "Bytes");
  // The picture is read through the control's default member. The last argument asks for grey.
  doc->Call("LoadImage", std::make_shared<PictureBox>(bmp), "Control", true);
  EXPECT_EQ(ErrorOf([&] { doc->Call("LoadImage", "not a picture", "x"); }), 13);
  // Each wrong source has its own error: text gives 13, an object reference holding nothing 91,
  // and bytes that are no known picture 481.
  EXPECT_EQ(ErrorOf([&] { doc->Call("LoadImage", platform::ObjectRef(), "x"); }), 91);
  EXPECT_EQ(ErrorOf([&] { doc->Call("LoadImage", AsBytes("GIF"), "x"); }), 481);
  doc->Call("NewPage", 0);
  doc->Call("WImage", 100, 50, 20, 40, "Bytes");
  doc->Call("WImage", 200, 50, 20, 40, "Control");
  doc->Call("PDFClose");
  auto v = doc->GetPDFStream();
  std::string bytes(v.begin(), v.end());
  // The length is 2 pixels times 3 bytes, 6 in all. The empty filter list means the pixels stand
  // in the file uncompressed, so they can be searched for directly.
  const std::string head = "/BitsPerComponent 8\r/ColorSpace /DeviceRGB\r/Filter []\r/Width 2\r/Height 1\r"
                           "/Length 6\r>>\rstream\r\n";
  // The s suffix is needed because the pixel data holds zero bytes; a plain literal would end at
  // the first of them. The grey pixels below have none.
  EXPECT_NE(bytes.find("/Name /Bytes\r" + head + "\xFF\x00\x00\x00\x00\xFF\r"s), std::string::npos);
  // In grey the three bytes of a pixel are equal: red becomes 39 and blue 12 in hex.
  EXPECT_NE(bytes.find("/Name /Control\r" + head + "\x39\x39\x39\x12\x12\x12\r"), std::string::npos) << "grey";
  EXPECT_EQ(pdftest::CheckPdfBytes(bytes), "");
}

TEST(PdfAutomation, ListsAnswerTheirDefaultMember) {
  auto doc = std::make_shared<pdf::cPDF>();
  auto fonts = doc->Get("Fonts").As<pdf::cFonts>();
  auto f1 = fonts->Call("Add", "F1", "Helvetica", 1).As<pdf::cFont>();
  // An empty name reaches the default member both as a call and as a property read, and both hand
  // back the very object that Add returned.
  EXPECT_EQ(fonts->Call("", "f1").As<pdf::cFont>(), f1);
  EXPECT_EQ(fonts->Get("", 1).As<pdf::cFont>(), f1);
  auto pages = std::make_shared<pdf::cPaginas>();
  pages->Call("Add", 842, 595);
  EXPECT_EQ(pages->Get("", 1).As<pdf::cObjeto>()->Width(), 595);
  EXPECT_EQ(ErrorOf([&] { pages->Get("", 2); }), 9);
  // These lists are empty, so even the first position is out of range and gives error 9.
  for (platform::ObjectRef list : {platform::ObjectRef(std::make_shared<pdf::cObjetos>()),
                                   platform::ObjectRef(std::make_shared<pdf::cImagenes>()),
                                   platform::ObjectRef(std::make_shared<pdf::cBloques>())})
    EXPECT_EQ(ErrorOf([&] { list->Get("", 1); }), 9) << list->Class().Name();
}

// What a late-bound caller can do to a writer or an encoder, row by row: the
// runtime error it ends in (0 for none) and the message box it shows, if any.
// Each row's call may check what was written as well.
namespace {

// One row of the late-bound table. An empty box means that no message box may appear, so a row
// that expects one has to name part of its text.
struct LateBoundCase {
  std::string name;
  std::function<void()> call;
  std::int32_t error;
  std::string box = {};
};

// Listings name the row, never its bytes.
void PrintTo(const LateBoundCase& row, std::ostream* out) { *out << row.name; }

class PdfLateBound : public testing::TestWithParam<LateBoundCase> {};

TEST_P(PdfLateBound, EndsInItsRuntimeError) {
  std::vector<std::string> boxes;
  // The hook keeps a reference to boxes, so it has to be put back before this test returns. The
  // check of the error in between is an EXPECT, which lets the test carry on to that line when it
  // fails.
  auto previous = platform::SetMessageBoxHook([&](const std::string& text, const std::string&) { boxes.push_back(text); });
  EXPECT_EQ(ErrorOf(GetParam().call), GetParam().error);
  platform::SetMessageBoxHook(previous);
  if (GetParam().box.empty()) {
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
  } else {
    // ASSERT stops the test here when the count is wrong, because the next line reads the first
    // element.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(GetParam().box), std::string::npos) << boxes[0];
  }
}

// A writer in memory with an open page and the font F1.
std::shared_ptr<pdf::cPDF> OpenWriter() {
  auto doc = std::make_shared<pdf::cPDF>();
  // Without a path the document is kept in memory, so rows built on this writer leave no file
  // behind.
  doc->Call("PDFCreate");
  doc->Fonts()->Add("F1", "Helvetica", pdf::Type1);
  doc->Call("NewPage", pdf::A4_Vertical);
  return doc;
}

// The writer's Fonts set to `value`, then `member` called by name.
std::function<void()> WithFonts(Variant value, std::function<void(platform::Object&)> member) {
  // Both values are captured by copy because the row runs long after WithFonts has returned. Each
  // run opens its own writer, so replacing the fonts of one cannot affect another row.
  return [value, member] {
    auto doc = OpenWriter();
    doc->Put("Fonts", value);
    member(*doc);
  };
}

std::function<void()> WithoutTable(std::function<void(platform::Object&)> member) {
  return [member] {
    auto encoder = std::make_shared<barcode::BarCode128>();
    // The table is replaced by an object reference that holds nothing, after which the members
    // that need it end in error 91.
    encoder->Put("Tabla", Variant(platform::ObjectRef()));
    member(*encoder);
  };
}

std::function<void()> Curve(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // The control points are sixteen-bit values already, so an overflow in these rows arises in the
  // writer's arithmetic and not in converting the arguments.
  return [=] { OpenWriter()->Call("WCurve", 10.0, 10.0, x1, y1, x2, y2); };
}

// A Variant that holds an object reference to nothing. It differs from Variant(), which holds no
// value at all; the table tries both as Fonts and expects error 91 from each.
const Variant kNothing{platform::ObjectRef()};

// The font asked for here and in the next three helpers is the F1 that OpenWriter added, so the
// errors come from the replaced list and not from an unknown name.
void TextWidth(platform::Object& o) { o.Call("GetTextWidth", "Hola", "F1", std::int16_t{10}); }
void CellHeight(platform::Object& o) { o.Call("GetCellHeight", "Hola", "F1", std::int16_t{10}, std::int16_t{100}); }
void Text(platform::Object& o) { o.Call("WText", std::int16_t{100}, std::int16_t{50}, "Hola", "F1", std::int16_t{10}); }
void TextBox(platform::Object& o) {
  o.Call("WTextBox", std::int16_t{100}, std::int16_t{50}, std::int16_t{40}, std::int16_t{200}, "Hola", "F1",
         std::int16_t{10});
}

// Names with blanks and delimiters are written in name syntax: the checkers
// read the document and the operators name the escaped resource.
void NamesInNameSyntax() {
  pdftest::TempDir dir;
  auto doc = std::make_shared<pdf::cPDF>();
  ASSERT_TRUE(doc->PDFCreate(dir / "names.pdf"));
  doc->Fonts()->Add("F 1", "Helvetica", pdf::Type1);
  doc->Fonts()->Add("F(2)", "Liberation Sans", pdf::TrueType);
  doc->Call("NewPage", pdf::A4_Vertical);
  // The name holds a blank and a "#". The second matters because "#" itself starts an escape in a
  // PDF name.
  doc->LoadImage(pdf::Picture{1, 1, {255, 0, 0}}, "logo #1");
  doc->Call("WText", std::int16_t{100}, std::int16_t{50}, "Hola", "F 1", std::int16_t{10});
  doc->Call("WTextBox", std::int16_t{120}, std::int16_t{50}, std::int16_t{40}, std::int16_t{200}, "Hola", "F(2)",
            std::int16_t{10});
  doc->Call("WImage", 200, 50, 20, 20, "logo #1");
  doc->Call("PDFClose");
  EXPECT_EQ(pdftest::CheckPdf(dir / "names.pdf"), "");
  const std::string bytes = pdftest::ReadBytes(dir / "names.pdf");
  const std::string content = pdftest::PageContent(bytes);
  // A blank is written as #20, so "F 1" becomes F#20 followed by 1. In the same way the brackets
  // become #28 and #29, and "logo #1" becomes logo#20#231, where #23 is the "#".
  EXPECT_NE(content.find("/F#201 10 Tf"), std::string::npos);
  EXPECT_NE(content.find("/F#282#29 10 Tf"), std::string::npos);
  EXPECT_NE(content.find("/logo#20#231 Do"), std::string::npos);
  // The name of the font itself may be written with the blank escaped or left out; both are
  // accepted.
  EXPECT_TRUE(bytes.find("/BaseFont /Liberation#20Sans") != std::string::npos ||
              bytes.find("/BaseFont /LiberationSans") != std::string::npos);
  const auto fonts = pdftest::RunTool({"pdffonts", dir / "names.pdf"});
  EXPECT_EQ(fonts.status, 0) << fonts.err;
}

// Show starts the document's program in the library's folder, with a path
// that does not depend on the caller's working folder.
void ShowFromTheLibraryFolder() {
  pdftest::TempDir dir;
  const std::string record = dir / "opened.txt";
  // This script takes the place of the desktop's opener and records its working folder and first
  // argument. It writes to a temporary name and then renames it, so the wait below cannot find a
  // half-written record.
  pdftest::WriteBytes(dir / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$(pwd)\" \"$1\" > \"" + record +
                                            ".tmp\" && mv \"" + record + ".tmp\" \"" + record + "\"\n");
  // Without the execute bit the search through PATH would not start the script.
  ASSERT_EQ(::chmod((dir / "xdg-open").c_str(), 0755), 0);
  // The value is copied into a string because setenv may invalidate the pointer that getenv
  // returned.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.Path() + ":" + saved).c_str(), 1);
  pdf::cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(dir / "shown.pdf"));
  doc.NewPage(pdf::A4_Vertical);
  doc.PDFClose();
  doc.Show();
  ::setenv("PATH", saved.c_str(), 1);
  // The opener runs as a separate process, so the record may appear after Show has returned. The
  // loop waits at most 6000 times 5 ms, about 30 seconds, and ends as soon as the file exists.
  for (int i = 0; i < 6000 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(pdftest::ReadBytes(record), platform::ModuleFolder() + "|" + dir / "shown.pdf");
}

// A word of 3,200 characters without blanks breaks into one piece per
// character in a one-point box, and into pieces that fill a wide box.
void LongWordSplits() {
  auto doc = OpenWriter();
  const std::string word(3200, 'W');
  // A box one point wide takes one character per line, and at size 1 each line adds 1 to the
  // height: 3200 lines give 3200.
  EXPECT_EQ(doc->Call("GetCellHeight", word, "F1", std::int16_t{1}, std::int16_t{1}).ToDouble(), 3200.0);
  // Every W adds the same whole width, so each piece but the last holds as
  // many as fit in 500 points.
  const int each = static_cast<int>(doc->Call("GetTextWidth", "W", "F1", std::int16_t{10}).ToDouble());
  // Stops here on a width of zero, which the division below could not take.
  ASSERT_GT(each, 0);
  const int perPiece = 500 / each;
  // The number of lines is rounded up, so that a shorter last piece still counts. If "W" were 9
  // wide, 55 would fit in 500 points, and 3200 of them would need 59 lines and a height of 590.
  EXPECT_EQ(doc->Call("GetCellHeight", word, "F1", std::int16_t{10}, std::int16_t{500}).ToDouble(),
            10.0 * ((3200 + perPiece - 1) / perPiece));
}

// The rows cover lists set to nothing, curve arithmetic at the sixteen-bit limits, and longer
// scenarios that make their own checks. Not every missing list is an error: the writer still
// closes without Fonts or Bloques, and those rows expect 0.
INSTANTIATE_TEST_SUITE_P(
    Fixups, PdfLateBound,
    testing::Values(LateBoundCase{"FontsNothingGetTextWidth", WithFonts(kNothing, TextWidth), 91},
                    LateBoundCase{"FontsNothingGetCellHeight", WithFonts(kNothing, CellHeight), 91},
                    LateBoundCase{"FontsNothingWText", WithFonts(kNothing, Text), 91},
                    LateBoundCase{"FontsNothingWTextBox", WithFonts(kNothing, TextBox), 91},
                    LateBoundCase{"FontsEmptyGetTextWidth", WithFonts(Variant(), TextWidth), 91},
                    LateBoundCase{"FontsEmptyWTextBox", WithFonts(Variant(), TextBox), 91},
                    LateBoundCase{"FontsNothingStillCloses", WithFonts(kNothing, [](platform::Object& o) { o.Call("PDFClose"); }), 0},
                    LateBoundCase{"BloquesNothingStillWrites",
                                  [] {
                                    auto doc = OpenWriter();
                                    doc->Put("Bloques", kNothing);
                                    doc->Call("PDFClose");
                                    // The second PDFCreate belongs to the row: starting a new
                                    // document must also work while Bloques holds nothing.
                                    doc->Call("PDFCreate");
                                  },
                                  0},
                    LateBoundCase{"TablaNothingInicializarTabla", WithoutTable([](platform::Object& o) { o.Call("InicializarTabla"); }), 91},
                    LateBoundCase{"TablaNothingBarras", WithoutTable([](platform::Object& o) { o.Call("Barras", "A1"); }), 91},
                    LateBoundCase{"TablaNothingTexto", WithoutTable([](platform::Object& o) { o.Call("Texto", "A1", 2); }), 91},
                    LateBoundCase{"WCurveControlSumPastSixteenBits", Curve(32767, 1, 5, 5), 6},
                    LateBoundCase{"WCurveTurnedControlPastSixteenBits", Curve(5, -32000, 5, 5), 6},
                    LateBoundCase{"WCurveWithinSixteenBits", Curve(32000, 700, -32000, -700), 0},
                    LateBoundCase{"CreationDateBeyondDates",
                                  [] {
                                    pdf::cPDF doc;
                                    // Storing a number far beyond any date raises nothing. The
                                    // overflow shows up in PDFCreate, which reports it in a
                                    // message box and returns False instead of raising, hence the
                                    // expected error of 0 together with a box text.
                                    doc.Put("CreationDate", Variant(1e300));
                                    EXPECT_FALSE(doc.Call("PDFCreate").ToBool());
                                  },
                                  0, "Desbordamiento"},
                    LateBoundCase{"NamesInNameSyntax", NamesInNameSyntax, 0},
                    LateBoundCase{"ShowFromTheLibraryFolder", ShowFromTheLibraryFolder, 0},
                    LateBoundCase{"LongWordSplitsIntoPieces", LongWordSplits, 0}),
    [](const testing::TestParamInfo<LateBoundCase>& info) { return info.param.name; });

}  // namespace
