// Symbols of every size the PDF417 encoder may choose. The largest symbol
// that fits its slot (up to 30 rows above the slot's rule, up to 10 data
// columns in its 200-point box) reads back; a larger one, 12 columns among
// them, would print crossed by the rule or with its rows wrapped, and so
// refuses the sheet rather than pass for a readable one.
#include <filesystem>
#include <functional>
#include <string>

#include "pdf/barcode/pdf417.h"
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

std::string Payload(const std::string& prescriber) {
  return "20240305|" + kZeros32 + "|000000|" + prescriber + "|000000|000000|0000000000|650671|2|123456789";
}

barcode::Pdf417Symbol SymbolOf(const std::string& prescriber) {
  return barcode::EncodePdf417(pdf::ToAnsi(Payload(prescriber)));
}

// The shortest prescriber text of capitals whose symbol is `wanted`.
std::string PrescriberFor(const std::function<bool(const barcode::Pdf417Symbol&)>& wanted) {
  std::string prescriber;
  for (int length = 1; length < 2000; ++length) {
    prescriber.push_back(static_cast<char>('A' + length % 26));
    if (wanted(SymbolOf(prescriber))) return prescriber;
  }
  ADD_FAILURE() << "no payload gives the symbol wanted";
  return {};
}

}  // namespace

TEST_F(SheetTest, LargestSymbolThatFitsItsSlotReadsBack) {
  // The last prescriber before the symbol grows past 30 rows.
  std::string prescriber = PrescriberFor([](const auto& s) { return s.rows > 30; });
  prescriber.pop_back();
  const barcode::Pdf417Symbol symbol = SymbolOf(prescriber);
  ASSERT_EQ(symbol.rows, 30);

  RequestData request{"F-30"};
  request.prescriber = prescriber;
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList({request, request}, "123456789"));
  const std::string path = ModuleFile("Interface.pdf");
  ASSERT_EQ(pdftest::CheckPdf(path), "");
  const std::vector<Page> pages = Render(path);
  ASSERT_EQ(pages.size(), 1u);
  for (int b : {0, 180})
    EXPECT_EQ(DecodePdf417(pages[0], 290, b + 171, 570, b + 239).value_or("?"), Payload(prescriber))
        << symbol.columns << " columns, " << symbol.rows << " rows, slot at " << b;
}

TEST_F(SheetTest, SymbolLargerThanItsSlotRefusesTheSheet) {
  const struct {
    const char* what;
    std::function<bool(const barcode::Pdf417Symbol&)> wanted;
  } cases[] = {
      {"31 rows, crossed by the rule", [](const auto& s) { return s.rows > 30; }},
      {"11 columns, wider than the box", [](const auto& s) { return s.columns == 11; }},
      {"12 columns", [](const auto& s) { return s.columns == 12; }},
      {"15 columns, the widest", [](const auto& s) { return s.columns == 15; }},
  };
  const std::string path = ModuleFile("Interface.pdf");
  for (const auto& c : cases) {
    RequestData request{"G-1"};
    request.prescriber = PrescriberFor(c.wanted);
    pdf::cPDF sheet;
    std::string description;
    EXPECT_EQ(ErrorOf([&] { sheet.mostrarPDF(MakeList({{"G-0"}, request})); }, &description),
              platform::err::kInvalidProcedureCall)
        << c.what;
    EXPECT_EQ(description, "No se puede codificar en PDF417 la dispensación TG-1") << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
  }
  EXPECT_EQ(opened_, std::vector<std::string>{});
}
