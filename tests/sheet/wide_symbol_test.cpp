// Symbols of every size the PDF417 encoder may choose, and identifiers of
// every length near the symbol, drawn where the sheet puts them and read back
// with zxing at 150 and 300 dpi. The sheet refuses a symbol whose rows its
// box would split (10 columns and more) or that loses more codewords than its
// level corrects to what crosses it: the next slot's box sides at x 415 and
// 430 (rows 42 and down) and the identifier's Code 128 with its white quiet
// zone (rows 14 to 24). Each refused case here is also drawn as the sheet
// would draw it, to show that a reader truly cannot read it.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/barcode/pdf417.h"
#include "pdf/sheet/barcode_font.h"
#include "pdf/sheet/slot_layout.h"
#include "pdf/sheet/symbol_fit.h"
#include "pdf/writer/cpdf.h"
#include "pdf/writer/encoding.h"
#include "pdf_tools.h"
#include "platform/error.h"
#include "sheet_env.h"
#include "tests/support/error_of.h"

using namespace sheettest;
using testsupport::ErrorOf;
namespace fs = std::filesystem;
namespace slot = pdf::sheet::slot;

namespace {

const std::string kZeros32(32, '0');
const std::string kTis = "123456789";

std::string Payload(const std::string& prescriber, const std::string& product = "650671") {
  return "20240305|" + kZeros32 + "|000000|" + prescriber + "|000000|000000|0000000000|" + product + "|2|" + kTis;
}

barcode::Pdf417Symbol SymbolOf(const std::string& prescriber, const std::string& product = "650671") {
  return barcode::EncodePdf417(pdf::ToAnsi(Payload(prescriber, product)));
}

// The shortest prescriber text whose symbol is `wanted`.
std::string PrescriberFor(const std::function<bool(const barcode::Pdf417Symbol&)>& wanted) {
  for (std::size_t length = 1; length < 2000; ++length)
    if (wanted(SymbolOf(Capitals(length)))) return Capitals(length);
  ADD_FAILURE() << "no payload gives the symbol wanted";
  return {};
}

// The encoder's rows cut as the sheet draws them, each opening with "+".
std::vector<std::string> RowsOf(const barcode::Pdf417Symbol& symbol) {
  return pdf::sheet::SymbolRows(barcode::Pdf417GlyphRows(symbol));
}

std::string Describe(const barcode::Pdf417Symbol& symbol) {
  return "level " + std::to_string(symbol.level) + ", " + std::to_string(symbol.columns) + " columns, " +
         std::to_string(symbol.rows) + " rows";
}

// A document with the sheet's fonts for what lies near a symbol.
struct SymbolDocument {
  explicit SymbolDocument(const std::optional<std::string>& file = {}) {
    pdf::sheet::PrepareBarcodeFont();
    doc.PDFCreate(file);
    doc.Fonts()->Add("F1", "Times New Roman", pdf::TrueType, pdf::Italic, pdf::WinAnsiEncoding);
    doc.Fonts()->Add("F5", "Code PDF417", pdf::TrueType, pdf::Normal, pdf::WinAnsiEncoding);
  }
  pdf::cPDF doc;
};

// What zxing reads of the symbol in each of the sheet's four slots, at `dpi`.
std::vector<std::string> ReadSlots(const std::string& path, int dpi, int slots, int rows) {
  const std::vector<Page> pages = RenderAtDpi(path, dpi);
  std::vector<std::string> read;
  if (pages.size() != 1) return {"pages: " + std::to_string(pages.size())};
  for (int s = 0; s < slots; ++s) {
    const int b = slot::kHeight * s;
    // Down to the symbol's last row or the next slot's boxes, whichever is lower.
    const int bottom = std::max(262, slot::kSymbolTop + slot::kRowPitch * rows + 20);
    read.push_back(DecodePdf417(pages[0], 290, b + 171, 590, b + bottom).value_or("(nothing)"));
  }
  return read;
}

class WideSymbolTest : public SheetTest {
 protected:
  // A batch of four requests alike; its error and description.
  int PrintFour(const RequestData& request, std::string* description = nullptr) {
    fs::remove(ModuleFile("Interface.pdf"));
    pdf::cPDF sheet;
    return ErrorOf([&] { sheet.mostrarPDF(MakeList({request, request, request, request}, kTis)); }, description);
  }

  // Every slot of the printed sheet reads `payload` at 150 and 300 dpi.
  void ExpectEverySlotReads(const std::string& payload, int rows, const std::string& what) {
    const std::string path = ModuleFile("Interface.pdf");
    ASSERT_EQ(pdftest::CheckPdf(path), "") << what;
    for (int dpi : {150, 300})
      EXPECT_EQ(ReadSlots(path, dpi, slot::kPerPage, rows), std::vector<std::string>(slot::kPerPage, payload))
          << what << ", " << dpi << " dpi";
  }

  // The slot drawn through the sheet's own drawing, though its check refuses
  // it: the symbol, the identifier's bars, the rule and the next slot's boxes.
  std::string DrawnAnyway(const RequestData& request) {
    const std::string path = ModuleFile("anyway.pdf");
    SymbolDocument page(path);
    page.doc.NewPage(pdf::A4_Vertical);
    page.doc.DrawSymbolRows(RowsOf(SymbolOf(request.prescriber, request.product)), slot::kSymbolTop);
    page.doc.DrawBoxRow(slot::kBoxRowTop);
    page.doc.DrawBoxRow(slot::kHeight + slot::kBoxRowTop);
    page.doc.DrawRule(slot::kRuleY);
    page.doc.DrawBarPattern(IdentifierPattern(request.id), slot::kIdentifierBarsLeft, slot::kIdentifierBarsTop);
    page.doc.PDFClose();
    return path;
  }
};

TEST_F(WideSymbolTest, TallestAndWidestSymbolsTheSheetPrintsReadBackAt150And300Dpi) {
  // What the check lets through, over every size the encoder chooses for the sheet's payloads.
  SymbolDocument font;
  const int identifier = IdentifierModules("G-1");
  std::map<std::tuple<int, int, int>, bool> reads;  // by level, columns and rows: the check sees nothing else
  int widest = 0, tallest = 0, widestRefused = 0;
  std::string tallestPrescriber;
  for (std::size_t length = 1; length < 900; ++length) {
    const barcode::Pdf417Symbol symbol = SymbolOf(Capitals(length));
    const auto size = std::make_tuple(symbol.level, symbol.columns, symbol.rows);
    if (!reads.count(size)) reads[size] = font.doc.SymbolReadsInItsSlot(RowsOf(symbol), identifier);
    if (!reads[size]) {
      widestRefused = std::max(widestRefused, symbol.columns);
      continue;
    }
    widest = std::max(widest, symbol.columns);
    if (symbol.columns == 9 && symbol.rows > tallest) tallest = symbol.rows, tallestPrescriber = Capitals(length);
  }
  ASSERT_EQ(widest, 9);
  ASSERT_GE(widestRefused, 10) << "the scan reaches symbols wider than the box";
  ASSERT_EQ(tallest, 53);

  const struct {
    const char* what;
    std::string prescriber, product;
  } cases[] = {
      {"a 20-character product code", "4812345678", "A1B2C3D4E5F6G7H8I9J0"},
      {"rows past 41, crossed by the next slot's box sides", PrescriberFor([](const auto& s) { return s.rows > 41; }),
       "650671"},
      {"the tallest at 9 columns", tallestPrescriber, "650671"},
  };
  for (const auto& c : cases) {
    const barcode::Pdf417Symbol symbol = SymbolOf(c.prescriber, c.product);
    const std::string what = std::string(c.what) + ", " + Describe(symbol);
    // One request in every slot, so each symbol but the last has the next slot's boxes below it.
    RequestData request{"G-1"};
    request.prescriber = c.prescriber;
    request.product = c.product;
    ASSERT_EQ(PrintFour(request), 0) << what;
    ExpectEverySlotReads(Payload(c.prescriber, c.product), symbol.rows, what);
  }
  EXPECT_GE(SymbolOf("4812345678", "A1B2C3D4E5F6G7H8I9J0").rows, 31) << "the rule crosses this symbol";
}

// The identifier's bars and quiet zone reach further into the symbol with
// every character: past the start pattern and a row indicator at 20, then
// one data column more with each, 11 codewords a column (rows 14 to 24).
TEST_F(WideSymbolTest, AnIdentifierReachingTheSymbolPrintsWhileTheLevelCorrectsWhatItCovers) {
  // Symbols no taller than 45 rows: the box sides cost at most 8 codewords more.
  const std::string atLevel[] = {"", "", "", "4812345678", PrescriberFor([](const auto& s) { return s.level == 4; }),
                                 PrescriberFor([](const auto& s) { return s.level == 5 && s.rows <= 45; })};
  const struct {
    std::size_t idLength;
    int level;
    bool prints;
  } cases[] = {
      {20, 3, true}, {21, 3, false}, {21, 4, true}, {22, 4, false}, {22, 5, true}, {23, 5, false},
  };
  for (const auto& c : cases) {
    RequestData request{Capitals(c.idLength)};
    request.prescriber = atLevel[c.level];
    const barcode::Pdf417Symbol symbol = SymbolOf(request.prescriber);
    ASSERT_EQ(symbol.level, c.level);
    const std::string what = std::to_string(c.idLength) + " characters, " + Describe(symbol);
    const std::string payload = Payload(request.prescriber);

    std::string description;
    const int error = PrintFour(request, &description);
    if (c.prints) {
      ASSERT_EQ(error, 0) << what << ": " << description;
      ExpectEverySlotReads(payload, symbol.rows, what);
      continue;
    }
    EXPECT_EQ(error, platform::err::kInvalidProcedureCall) << what;
    EXPECT_EQ(description, "No se puede codificar en PDF417 la dispensación T" + request.id) << what;
    EXPECT_FALSE(fs::exists(ModuleFile("Interface.pdf"))) << what;
    // Refused because no reader can read it.
    const std::string drawn = DrawnAnyway(request);
    ASSERT_EQ(pdftest::CheckPdf(drawn), "") << what;
    for (int dpi : {150, 300})
      EXPECT_NE(ReadSlots(drawn, dpi, 1, symbol.rows)[0], payload) << what << ", " << dpi << " dpi";
  }
  EXPECT_EQ(opened_.size(), 3u);  // the sheets printed were shown, the refused ones not
}

TEST_F(WideSymbolTest, SymbolsWiderThanTheBoxRefuseTheSheet) {
  for (int columns : {10, 15}) {
    RequestData request{"G-1"};
    request.prescriber = PrescriberFor([&](const auto& s) { return s.columns == columns; });
    std::string description;
    EXPECT_EQ(PrintFour(request, &description), platform::err::kInvalidProcedureCall) << columns;
    EXPECT_EQ(description, "No se puede codificar en PDF417 la dispensación TG-1") << columns;
    EXPECT_FALSE(fs::exists(ModuleFile("Interface.pdf"))) << columns;
  }
  EXPECT_EQ(opened_, std::vector<std::string>{});
}

// The box's width is checked by the text layout itself (its widths rounded
// at every glyph): it keeps a row of 9 columns on one line and splits one of
// 10, whose symbol loses no more codewords than its level corrects.
TEST_F(WideSymbolTest, ARowTheLayoutWouldSplitIsRefusedWhateverItsCodewordsLost) {
  SymbolDocument font;
  const int identifier = IdentifierModules("G-1");
  for (int columns : {9, 10}) {
    const std::vector<std::string> rows =
        RowsOf(SymbolOf(PrescriberFor([&](const auto& s) { return s.columns == columns; })));
    const std::optional<barcode::Pdf417Shape> shape = barcode::ReadPdf417Shape(rows);
    ASSERT_TRUE(shape.has_value()) << columns;
    EXPECT_TRUE(pdf::sheet::RowsReadInTheSlot(*shape, identifier)) << columns;
    EXPECT_EQ(font.doc.SymbolReadsInItsSlot(rows, identifier), columns <= 9) << columns;
  }
}

}  // namespace
