// Symbols of every size the PDF417 encoder may choose, drawn where the sheet
// puts them and read back at 150 and 300 dpi. A symbol is drawn when every
// row is one line in its 200-point box and keeps a band that nothing else
// crosses: the slot's rule takes half a point of rows 31 and 32 and leaves
// them whole, while the next slot's boxes (from y b+260) and the
// identifier's Code 128 cross every row they meet. So the slot holds 41 rows,
// and at that height the encoder chooses at most 8 columns; a symbol past
// that, or one under a long identifier's bars, refuses the sheet.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/barcode/barcode128.h"
#include "pdf/barcode/pdf417.h"
#include "pdf/sheet/barcode_font.h"
#include "pdf/writer/cpdf.h"
#include "pdf/writer/encoding.h"
#include "pdf_tools.h"
#include "platform/error.h"
#include "sheet_env.h"
#include "tests/support/error_of.h"

using namespace sheettest;
using testsupport::ErrorOf;
namespace fs = std::filesystem;

namespace {

const std::string kZeros32(32, '0');
const std::string kTis = "123456789";
// The longest identifier whose Code 128 (with the regime letter) ends short of the symbol.
const std::string kLongestIdentifier = "ABCDEFGHIJKLMNOPQ";

std::string Payload(const std::string& prescriber, const std::string& product = "650671") {
  return "20240305|" + kZeros32 + "|000000|" + prescriber + "|000000|000000|0000000000|" + product + "|2|" + kTis;
}

barcode::Pdf417Symbol SymbolOf(const std::string& prescriber, const std::string& product = "650671") {
  return barcode::EncodePdf417(pdf::ToAnsi(Payload(prescriber, product)));
}

// A prescriber text of `length` capitals.
std::string Prescriber(std::size_t length) {
  std::string text;
  for (std::size_t i = 1; i <= length; ++i) text.push_back(static_cast<char>('A' + i % 26));
  return text;
}

// The shortest prescriber text whose symbol is `wanted`.
std::string PrescriberFor(const std::function<bool(const barcode::Pdf417Symbol&)>& wanted) {
  for (std::size_t length = 1; length < 2000; ++length)
    if (wanted(SymbolOf(Prescriber(length)))) return Prescriber(length);
  ADD_FAILURE() << "no payload gives the symbol wanted";
  return {};
}

// The encoder's rows cut as the sheet draws them, each opening with "+".
std::vector<std::string> RowsOf(const std::string& glyphRows) {
  std::vector<std::string> rows;
  for (std::size_t at = glyphRows.find('+'); at != std::string::npos;) {
    const std::size_t next = glyphRows.find('+', at + 1);
    rows.push_back(glyphRows.substr(at, next - at));
    at = next;
  }
  return rows;
}

int ModulesOf(const std::string& identifierText) {
  int modules = 0;
  for (char c : barcode::BarCode128().Barras(identifierText, barcode::cC128_B)) modules += c - '0';
  return modules;
}

// A document with the sheet's barcode font, to ask the sheet's own check.
struct BarcodeFontDocument {
  BarcodeFontDocument() {
    pdf::sheet::PrepareBarcodeFont();
    doc.PDFCreate();
    doc.Fonts()->Add("F5", "Code PDF417", pdf::TrueType, pdf::Normal, pdf::WinAnsiEncoding);
  }
  pdf::cPDF doc;
};

}  // namespace

TEST_F(SheetTest, TallestAndWidestSymbolsOfTheSlotReadBackAt150And300Dpi) {
  // What the slot allows, over every size the encoder chooses for the sheet's payloads.
  BarcodeFontDocument font;
  const int identifier = ModulesOf("T" + kLongestIdentifier);
  int tallest = 0, widest = 0;
  std::string tallestPrescriber, widestPrescriber;
  std::map<std::pair<int, int>, bool> reads;  // by columns and rows: the check sees nothing else
  for (std::size_t length = 1; length < 900; ++length) {
    const barcode::Pdf417Symbol symbol = SymbolOf(Prescriber(length));
    const auto size = std::make_pair(symbol.columns, symbol.rows);
    if (!reads.count(size))
      reads[size] = font.doc.SymbolReadsInItsSlot(RowsOf(barcode::Pdf417GlyphRows(symbol)), identifier);
    if (!reads[size]) continue;
    if (symbol.rows > tallest) tallest = symbol.rows, tallestPrescriber = Prescriber(length);
    if (symbol.columns > widest) widest = symbol.columns, widestPrescriber = Prescriber(length);
  }
  ASSERT_EQ(tallest, 41);
  ASSERT_EQ(widest, 8);

  const struct {
    const char* what;
    std::string prescriber, product;
  } cases[] = {
      {"a 20-character product code", "4812345678", "A1B2C3D4E5F6G7H8I9J0"},
      {"the tallest", tallestPrescriber, "650671"},
      {"the widest", widestPrescriber, "650671"},
  };
  const std::string path = ModuleFile("Interface.pdf");
  for (const auto& c : cases) {
    const barcode::Pdf417Symbol symbol = SymbolOf(c.prescriber, c.product);
    const std::string size = std::string(c.what) + ", " + std::to_string(symbol.columns) + " columns, " +
                             std::to_string(symbol.rows) + " rows";
    // One request in every slot, so each symbol but the last has the next slot's boxes below it.
    RequestData request{kLongestIdentifier};
    request.prescriber = c.prescriber;
    request.product = c.product;
    pdf::cPDF sheet;
    ASSERT_EQ(ErrorOf([&] { sheet.mostrarPDF(MakeList({request, request, request, request}, kTis)); }), 0) << size;
    ASSERT_EQ(pdftest::CheckPdf(path), "") << size;
    for (int dpi : {150, 300}) {
      const std::vector<Page> pages = RenderAtDpi(path, dpi);
      ASSERT_EQ(pages.size(), 1u) << size;
      for (int b : {0, 180, 360, 540})
        EXPECT_EQ(DecodePdf417(pages[0], 290, b + 171, 590, b + 262).value_or("?"),
                  Payload(c.prescriber, c.product))
            << size << ", slot at " << b << ", " << dpi << " dpi";
    }
  }
  EXPECT_GE(SymbolOf("4812345678", "A1B2C3D4E5F6G7H8I9J0").rows, 31) << "the rule crosses this symbol";
}

TEST_F(SheetTest, SymbolThatAnythingElseCrossesRefusesTheSheet) {
  const struct {
    const char* what;
    std::string identifier, prescriber;
  } cases[] = {
      {"42 rows, the last in the next slot's boxes", "G-1", PrescriberFor([](const auto& s) { return s.rows > 41; })},
      {"10 columns, rows wider than their box", "G-1", PrescriberFor([](const auto& s) { return s.columns == 10; })},
      {"15 columns, the widest", "G-1", PrescriberFor([](const auto& s) { return s.columns == 15; })},
      {"an identifier whose bars reach the symbol", kLongestIdentifier + "R", "4812345678"},
  };
  const std::string path = ModuleFile("Interface.pdf");
  for (const auto& c : cases) {
    RequestData request{c.identifier};
    request.prescriber = c.prescriber;
    pdf::cPDF sheet;
    std::string description;
    EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(MakeList({{"G-0"}, request})); }, &description),
              platform::err::kInvalidProcedureCall)
        << c.what;
    EXPECT_EQ(description, "No se puede codificar en PDF417 la dispensación T" + c.identifier) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
  }
  EXPECT_EQ(opened_, std::vector<std::string>{});
}

// The encoder never pairs 10 columns with a height the slot holds, so the
// box's width is checked on rows of its own: the layout keeps a row of 9
// columns on one line and splits one of 10 (its widths rounded at every glyph).
TEST_F(SheetTest, ARowTheLayoutWouldSplitIsRefusedWhateverTheSymbolsHeight) {
  BarcodeFontDocument font;
  for (int columns : {9, 10}) {
    std::string row = "+*";
    for (int i = 0; i < columns + 2; ++i) row += "urA*";
    row += "-\r\n";
    EXPECT_EQ(font.doc.SymbolReadsInItsSlot({row, row, row}, ModulesOf("TG-1")), columns <= 9) << columns;
  }
}
