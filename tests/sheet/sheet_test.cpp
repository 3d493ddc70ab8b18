// The dispensing sheet as its readers see it: qpdf and poppler on the file,
// the barcode font installed in a data folder of the test's own, every symbol
// rendered by pdftoppm and decoded by zxing.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "pdf/barcode/barcode_font.h"
#include "pdf/writer/cpdf.h"
#include "pdf/writer/font_metrics.h"
#include "pdf_tools.h"
#include "platform/error.h"
#include "tests/support/error_of.h"
#include "sheet_env.h"

using namespace sheettest;
namespace fs = std::filesystem;

namespace {

// Second field of the expected payloads, used by Payload and by the row written out in full for a
// request with empty members.
const std::string kZeros32(32, '0');

// The payload of a request whose members are all given.
std::string Payload(const std::string& date, const std::string& prescriber, const std::string& product,
                    const std::string& packages, const std::string& tis9) {
  // Ten fields joined by bars, of which five vary and the rest are fixed zeros. The last argument
  // goes in as it is given, so the caller pads it: a batch number of 12345 is expected as
  // 000012345, while ten or twelve characters stay whole.
  return date + "|" + kZeros32 + "|000000|" + prescriber + "|000000|000000|0000000000|" + product + "|" + packages +
         "|" + tis9;
}

using testsupport::ErrorOf;

// Every symbol of every slot, read back: "page.slot kind=text".
std::vector<std::string> ReadSymbols(const std::string& pdf, std::size_t requests) {
  // Entries come in drawing order: a page's header symbol first, then for each slot its identifier
  // and its PDF417. A symbol that cannot be read adds "?" rather than being left out, so the
  // entries after it keep their places and the mismatch shows which symbol failed.
  std::vector<std::string> read;
  const std::vector<Page> pages = Render(pdf);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Page& page = pages[p];
    read.push_back(std::to_string(p + 1) + " tis=" + DecodeCode128(page, 40, 15, 300, 48).value_or("?"));
    // Four slots to a page, stopping at the last request. With five requests the second page (p =
    // 1) reads slot 0, as 4 < 5, and stops at slot 1, as 5 < 5 fails.
    for (std::size_t s = 0; s < 4 && p * 4 + s < requests; ++s) {
      // Slots are 180 points apart, so in the last one (s = 3, b = 540) the identifier is looked
      // for from y 742 to 767. The rectangles must follow the sheet's layout: if a symbol moves
      // out of its rectangle it reads as "?".
      const int b = 180 * static_cast<int>(s);
      const std::string where = std::to_string(p + 1) + "." + std::to_string(s);
      read.push_back(where + " id=" + DecodeCode128(page, 30, b + 202, 290, b + 227).value_or("?"));
      read.push_back(where + " pdf417=" + DecodePdf417(page, 290, b + 171, 570, b + 239).value_or("?"));
    }
  }
  return read;
}

}  // namespace

TEST_F(SheetTest, FiveRequestsGiveATwoPageSheetThatReadsBack) {
  // Five requests are one more than a page holds, which forces a second page. The last number of a
  // request picks the letter before its identifier: 1 gives P, -1 gives O, and requests that leave
  // it out are expected with T. Other members left out are expected with the list's defaults, such
  // as 20240305 and 2 packages.
  auto list = MakeList({{"P-001"}, {"P-002", "712345", "Paracetamol 1 g", "1", "20240211", "4800000001", 1},
                        {"P-003", "654321", "Amoxicilina", "3", "20231130", "4811111111", -1}, {"P-004"},
                        {"P-005", "600000", "Omeprazol 20 mg"}},
                       "ABCD123456", "José Ñúñez Peña");
  pdf::cPDF sheet;
  sheet.mostrarPDF(list);
  const std::string path = ModuleFile("Interface.pdf");
  EXPECT_EQ(opened_, std::vector<std::string>{path});
  EXPECT_EQ(messages_, std::vector<std::string>{});
  ASSERT_EQ(pdftest::CheckPdf(path), "");

  // The closing "no" of each row says the font is not embedded. The PDF417 symbols are text in
  // CodePDF417, so they can be rendered and decoded further down just because the sheet has
  // installed that font where poppler finds it.
  EXPECT_EQ(FontRows(path), (std::vector<std::string>{
                                OfferedFace("Times New Roman:italic") + ",Italic|TrueType|WinAnsi|no",
                                "Helvetica|Type 1|WinAnsi|no",
                                OfferedFace("Palace Script MT") + "|TrueType|WinAnsi|no",
                                OfferedFace("Arial") + "|TrueType|WinAnsi|no",
                                "CodePDF417|TrueType|WinAnsi|no",
                            }));
  const std::string text = pdftest::RunTool({"pdftotext", path, "-"}).out;
  // The batch's name has to appear once per page, so the second search starts one byte past the
  // first match and cannot find the same one again.
  const std::size_t first = text.find("José Ñúñez Peña");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find("José Ñúñez Peña", first + 1), std::string::npos) << "the second page's header";
  EXPECT_NE(text.find("712345 - Paracetamol 1 g"), std::string::npos) << text;

  const std::string tis9 = "ABCD123456";
  EXPECT_EQ(ReadSymbols(path, 5), (std::vector<std::string>{
                                      "1 tis=ABCD123456",
                                      "1.0 id=TP-001",
                                      "1.0 pdf417=" + Payload("20240305", "4812345678", "650671", "2", tis9),
                                      "1.1 id=PP-002",
                                      "1.1 pdf417=" + Payload("20240211", "4800000001", "712345", "1", tis9),
                                      "1.2 id=OP-003",
                                      "1.2 pdf417=" + Payload("20231130", "4811111111", "654321", "3", tis9),
                                      "1.3 id=TP-004",
                                      "1.3 pdf417=" + Payload("20240305", "4812345678", "650671", "2", tis9),
                                      "2 tis=ABCD123456",
                                      "2.0 id=TP-005",
                                      "2.0 pdf417=" + Payload("20240305", "4812345678", "600000", "2", tis9),
                                  }));
}

namespace {

// One batch and what must be read back from it. The tis is the text handed to MakeList, before any
// padding, so the header symbol shows it unchanged while the payload may carry leading zeros.
struct PayloadRow {
  std::string name;
  std::vector<RequestData> requests;
  std::string tis;
  std::vector<std::string> symbols;  // as ReadSymbols gives them; empty when the sheet must fail
};

// GoogleTest finds this through the argument's namespace, so it must stay beside PayloadRow.
// Failure messages then show the row's name instead of a dump of the object.
void PrintTo(const PayloadRow& row, std::ostream* out) { *out << row.name; }

class SheetPayload : public SheetTest, public ::testing::WithParamInterface<PayloadRow> {};

std::vector<PayloadRow> PayloadRows() {
  // Code, packages, date and prescriber are empty but the name is not: the payload must fill the
  // gaps with zeros of each field's width, and the printed line has nothing before its dash.
  RequestData empty{"E-1", "", "Tiritas", "", "", ""};
  // 1900 capitals are more than the 1850 text characters a PDF417 symbol can hold at the very
  // most. Its row puts a good request in front, so the failure comes with a slot that could be
  // drawn already in the batch.
  RequestData tooLarge{"L-1", std::string(1900, 'X')};
  return {
      {"EmptyMembersStandAsZeros", {{"D-1"}, empty}, "123456789",
       {"1 tis=123456789", "1.0 id=TD-1", "1.0 pdf417=" + Payload("20240305", "4812345678", "650671", "2", "123456789"),
        "1.1 id=TE-1", "1.1 pdf417=00000000|" + kZeros32 + "|000000|0000000000|000000|000000|0000000000|000000|0|123456789"}},
      {"TisOfFiveGetsFourZeros", {{"T-5"}}, "12345",
       {"1 tis=12345", "1.0 id=TT-5", "1.0 pdf417=" + Payload("20240305", "4812345678", "650671", "2", "000012345")}},
      {"TisOfTwelveStaysWhole", {{"T-12"}}, "123456789012",
       {"1 tis=123456789012", "1.0 id=TT-12",
        "1.0 pdf417=" + Payload("20240305", "4812345678", "650671", "2", "123456789012")}},
      {"RegimeEmptyIsO", {{"R-1", "650671", "X", "2", "20240305", "4812345678", -1}}, "123456789",
       {"1 tis=123456789", "1.0 id=OR-1", "1.0 pdf417=" + Payload("20240305", "4812345678", "650671", "2", "123456789")}},
      {"RegimeWorkerIsT", {{"R-2", "650671", "X", "2", "20240305", "4812345678", 0}}, "123456789",
       {"1 tis=123456789", "1.0 id=TR-2", "1.0 pdf417=" + Payload("20240305", "4812345678", "650671", "2", "123456789")}},
      {"RegimePensionerIsP", {{"R-3", "650671", "X", "2", "20240305", "4812345678", 1}}, "123456789",
       {"1 tis=123456789", "1.0 id=PR-3", "1.0 pdf417=" + Payload("20240305", "4812345678", "650671", "2", "123456789")}},
      {"SymbolTooLargeFailsTheSheet", {{"L-0"}, tooLarge}, "123456789", {}},
  };
}

}  // namespace

TEST_P(SheetPayload, SymbolsReadBack) {
  const PayloadRow& row = GetParam();
  auto list = MakeList(row.requests, row.tis);
  pdf::cPDF sheet;
  const std::string path = ModuleFile("Interface.pdf");
  // A row without symbols is the failing case. The error must reach the caller, and neither a
  // file, an opened document nor a descriptor on the sheet's path may remain.
  if (row.symbols.empty()) {
    EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(list); }), platform::err::kInvalidProcedureCall);
    EXPECT_FALSE(fs::exists(path)) << "no sheet lacking a symbol is left";
    EXPECT_EQ(opened_, std::vector<std::string>{});
    EXPECT_FALSE(ProcessHoldsOpen(path));
    return;
  }
  sheet.mostrarPDF(list);
  ASSERT_EQ(pdftest::CheckPdf(path), "");
  EXPECT_EQ(ReadSymbols(path, row.requests.size()), row.symbols);
  // The product line: code, " - ", name, the code empty or not.
  const std::string text = pdftest::RunTool({"pdftotext", path, "-"}).out;
  // With an empty code the line is " - Tiritas" and is looked for as "- Tiritas". Where a code is
  // given the first non-blank is at 0, so nothing is erased.
  for (const RequestData& r : row.requests) {
    std::string line = r.product + " - " + r.productName;
    line.erase(0, line.find_first_not_of(' '));  // the reader drops a line's leading blank
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Sheet, SheetPayload, ::testing::ValuesIn(PayloadRows()),
                         [](const auto& info) { return info.param.name; });

// Prints twice and compares the installed font's file before and after. The copy in the module
// folder is removed in between, so finding it again would show that the second sheet repeated the
// installation.
TEST_F(SheetTest, BarcodeFontIsInstalledOnceOnly) {
  const std::string installed = FontsFolder() + "/pdffont.ttf", copy = ModuleFile("pdffont.ttf");
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList({{"F-1"}}));
  ASSERT_TRUE(fs::exists(installed));
  ASSERT_TRUE(fs::exists(copy));
  const auto font = barcode::BarcodeFontFile();
  EXPECT_EQ(pdftest::ReadBytes(installed), std::string(font.begin(), font.end()));
  struct stat before {};
  ASSERT_EQ(::stat(installed.c_str(), &before), 0);
  fs::remove(copy);

  auto again = std::make_shared<pdf::cPDF>();  // by member name, as a late-bound caller has it
  again->Call("mostrarPDF", platform::Variant(platform::ObjectRef(MakeList({{"F-2"}}))));
  struct stat after {};
  ASSERT_EQ(::stat(installed.c_str(), &after), 0);
  // The two checks complement each other: putting a new file in its place changes the inode, while
  // rewriting the same file changes its modification time.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the installed font was replaced";
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_FALSE(fs::exists(copy)) << "nothing is written while the font is installed";
  EXPECT_EQ(opened_.size(), 2u);
}

// The proof lies in the widths the written PDF declares for CodePDF417. They must be those of the
// barcode face itself; a substitute face measured in its place would give other numbers.
TEST_F(SheetTest, FontInstalledByAnotherProgramIsMeasuredOnOurFace) {
  // This process read its font configuration before the font was installed.
  pdf::MeasureFace("Arial", false, false);
  testsupport::TempFolder otherData;
  ::setenv("XDG_DATA_HOME", otherData.Path().c_str(), 1);
  fs::create_directories(otherData / "fonts");
  const auto font = barcode::BarcodeFontFile();
  // Written straight into the new data folder, not through the sheet, so a pdffont.ttf in the
  // module folder could come just from the sheet installing the font again.
  pdftest::WriteBytes(otherData / "fonts/pdffont.ttf", std::string(font.begin(), font.end()));

  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList({{"W-1"}}));
  const std::string path = ModuleFile("Interface.pdf");
  ASSERT_EQ(pdftest::CheckPdf(path), "");
  EXPECT_FALSE(fs::exists(ModuleFile("pdffont.ttf"))) << "already installed: not installed again";
  const std::string bytes = pdftest::ReadBytes(path);
  // The search text is 43 bytes long with its carriage returns, which is the offset used below to
  // reach the number after /FirstChar. Both must change together if the writer's object layout
  // does.
  const std::size_t f5 = bytes.find("/Name /F5\r/BaseFont /CodePDF417\r/FirstChar ");
  ASSERT_NE(f5, std::string::npos) << bytes.substr(bytes.find("/Name /F5"), 200);
  const int firstChar = std::stoi(bytes.substr(f5 + 43));
  std::istringstream widths(bytes.substr(bytes.find("/Widths [ ", f5) + 10));
  std::vector<int> width;
  // Reading stops at the closing bracket, which is not a number. The first width belongs to
  // firstChar, so a character's index is its code less firstChar, and at() throws for one outside
  // the array.
  for (int w; widths >> w;) width.push_back(w);
  auto of = [&](char c) { return width.at(static_cast<std::size_t>(c - firstChar)); };
  // Letters are 1000 of 2048 units wide, "*" 400, "+" 3600, "-" 3800, the space 800.
  EXPECT_EQ((std::vector<int>{of('A'), of('z'), of('*'), of('+'), of('-'), of(' ')}),
            (std::vector<int>{488, 488, 195, 1758, 1855, 391}));
}

// Two failures in a row, an empty list and then a null one, on a single writer that must
// afterwards print normally. The two give different errors, and neither may open a document.
TEST_F(SheetTest, FailurePastTheStartLeavesNothingBehind) {
  const std::string path = ModuleFile("Interface.pdf");
  pdf::cPDF sheet;
  // An empty list: its first request is read once the document is started.
  EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(MakeList({})); }), platform::err::kSubscriptOutOfRange);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(ProcessHoldsOpen(path));
  EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(nullptr); }), 91);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(opened_, std::vector<std::string>{});

  // The same writer, and the thread, start the next sheet clean.
  sheet.mostrarPDF(MakeList({{"N-1"}}));
  EXPECT_EQ(pdftest::CheckPdf(path), "");
  EXPECT_EQ(opened_, std::vector<std::string>{path});
  // One page, not more: pages begun by the failed calls must not be counted in the next sheet.
  EXPECT_EQ(sheet.PageCount(), 1);
}

TEST_F(SheetTest, SheetThatCannotBeCreatedShowsItsMessageOnly) {
  // A folder that is not empty takes the sheet's name, so a file can be neither opened for writing
  // there nor renamed onto it, and a plain remove fails as well.
  fs::create_directories(ModuleFile("Interface.pdf") + "/held");
  pdf::cPDF sheet;
  // Zero means that no error reaches the caller; the failure is reported through the one recorded
  // message box, whose title stands before the bar.
  EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(MakeList({{"C-1"}})); }), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].starts_with("Kovel.DLL Active X|Se ha producido el siguiente error: ")) << messages_[0];
  EXPECT_EQ(opened_, std::vector<std::string>{});
}

TEST_F(SheetTest, FailedSheetLeavesThePreviousOneWholeAndNothingElse) {
  const std::string path = ModuleFile("Interface.pdf");
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList({{"G-1"}}));
  const std::string previous = pdftest::ReadBytes(path);
  ASSERT_EQ(pdftest::CheckPdf(path), "");
  // Counted after the first sheet, so the files a successful print leaves in the module folder are
  // included and any extra entry comes from the failed one.
  const auto entriesBefore = std::distance(fs::directory_iterator(module_.Path()), fs::directory_iterator());

  // The next sheet fails once its document is started.
  EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(MakeList({})); }), platform::err::kSubscriptOutOfRange);
  // Compared byte for byte: a sheet that fails after its document is started must not have touched
  // the finished file.
  EXPECT_EQ(pdftest::ReadBytes(path), previous);
  EXPECT_EQ(std::distance(fs::directory_iterator(module_.Path()), fs::directory_iterator()), entriesBefore)
      << "no temporary file is left beside the sheet";
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(SheetTest, FileOfOurNameThatIsNotOurFontIsReplaced) {
  // An empty file, or someone else's font, under the installed name: every
  // batch would fail for a face that never appears.
  const std::string installed = FontsFolder() + "/pdffont.ttf";
  const auto font = barcode::BarcodeFontFile();
  const std::string ours(font.begin(), font.end());
  // Nothing, a truncated font, and the whole font with one byte too many. The last begins with
  // every byte of ours, so a check that compared just the beginning would accept it.
  for (const std::string& planted : {std::string(), ours.substr(0, ours.size() / 2), ours + "x"}) {
    // Needed in the first round, when no sheet has yet made the folder; later it does nothing.
    // Each round plants its file over the font the previous round repaired.
    fs::create_directories(FontsFolder());
    pdftest::WriteBytes(installed, planted);
    pdf::cPDF sheet;
    EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(MakeList({{"R-1"}})); }), 0) << planted.size() << " bytes planted";
    EXPECT_EQ(pdftest::ReadBytes(installed), ours);
    EXPECT_EQ(pdftest::CheckPdf(ModuleFile("Interface.pdf")), "");
  }
}
