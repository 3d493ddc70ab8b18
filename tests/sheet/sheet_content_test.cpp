// What the dispensing sheet shows beside its symbols, read back by poppler
// with positions: the identifier text under each Code 128, the TIS padded in
// the payload whatever its length, where the PDF417 rows of every slot sit,
// and the logo written grey. Every barcode is decoded by zxing, every sheet
// checked by qpdf.
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "pdf/barcode/cpdf417.h"
#include "pdf/sheet/payload.h"
#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "sheet_env.h"

using namespace sheettest;

namespace {

constexpr int kSlotHeight = 180;

struct Word {
  int page = 0;  // 1-based
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

// Every word poppler finds, with its box in points from the page's top-left.
std::vector<Word> Words(const std::string& pdf) {
  const auto run = pdftest::RunTool({"pdftotext", "-bbox", pdf, "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  int page = 0;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word))
      words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
  }
  return words;
}

// The words whose box starts in the rectangle (points, top-down) of a page.
std::vector<std::string> WordsIn(const std::vector<Word>& words, int page, double left, double top, double right,
                                 double bottom) {
  std::vector<std::string> found;
  for (const Word& w : words)
    if (w.page == page && w.xMin >= left && w.xMin < right && w.yMin >= top && w.yMin < bottom)
      found.push_back(w.text);
  return found;
}

bool Dark(const Page& page, double x, double y) {
  const int px = static_cast<int>(x * page.scale), py = static_cast<int>(y * page.scale);
  return page.pixels.at(static_cast<std::size_t>(py) * page.width + px) < 128;
}

// The sheet's file, once qpdf, pdfinfo and mutool have passed it.
std::string Checked(const std::string& path) {
  EXPECT_EQ(pdftest::CheckPdf(path), "");
  return path;
}

}  // namespace

// The text under each identifier barcode is the regime letter and the
// identifier, at the slot's place, on every page.
TEST_F(SheetTest, IdentifierTextStandsUnderItsBarcodeInEverySlot) {
  const std::vector<RequestData> requests{{"A-01"},
                                          {"A-02", "712345", "Paracetamol 1 g", "1", "20240211", "4800000001", 1},
                                          {"A-03", "654321", "Amoxicilina", "3", "20231130", "4811111111", -1},
                                          {"A-04", "650671", "X", "2", "20240305", "4812345678", 7},
                                          {"A-05", "600000", "Omeprazol 20 mg", "2", "20240305", "4812345678", 1}};
  const std::vector<std::string> expected{"TA-01", "PA-02", "OA-03", "OA-04", "PA-05"};
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList(requests, "ABCD123456"));
  const std::string path = Checked(ModuleFile("Interface.pdf"));
  const std::vector<Word> words = Words(path);
  const std::vector<Page> pages = Render(path);
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const int page = static_cast<int>(i / 4) + 1, b = kSlotHeight * static_cast<int>(i % 4);
    SCOPED_TRACE(expected[i]);
    // Its box: Top b + 225, Left 50 (the line's top 1.09 points lower at
    // size 10); nothing else starts there.
    EXPECT_EQ(WordsIn(words, page, 49.5, b + 225.5, 51, b + 226.6), std::vector<std::string>{expected[i]});
    EXPECT_EQ(DecodeCode128(pages[page - 1], 30, b + 202, 290, b + 227), expected[i]);
  }
  // The header of each page: the TIS beside its label, the patient beside hers.
  for (int page : {1, 2}) {
    EXPECT_EQ(WordsIn(words, page, 59.5, 50.5, 61, 51.6), std::vector<std::string>{"ABCD123456"});
    EXPECT_EQ(WordsIn(words, page, 19.5, 50.5, 21, 51.6), std::vector<std::string>{"TIS:"});
    EXPECT_EQ(DecodeCode128(pages[page - 1], 40, 15, 300, 48), "ABCD123456");
  }
}

// The payload's last field is the TIS with zeros in front up to nine
// characters; one of nine or more stays whole.
class SheetTisPadding : public SheetTest, public ::testing::WithParamInterface<int> {};

TEST_P(SheetTisPadding, PayloadEndsWithTheTisPaddedToNine) {
  const std::size_t length = static_cast<std::size_t>(GetParam());
  const std::string digits = "987654321012";
  const std::string tis = digits.substr(0, length);
  const std::string padded = length < 9 ? std::string(9 - length, '0') + tis : tis;
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList({{"T-1"}}, tis));
  const std::vector<Page> pages = Render(Checked(ModuleFile("Interface.pdf")));
  ASSERT_EQ(pages.size(), 1u);
  const std::string payload = DecodePdf417(pages[0], 290, 171, 570, 239).value_or("?");
  EXPECT_EQ(payload.substr(payload.rfind('|') + 1), padded) << payload;
  EXPECT_EQ(DecodeCode128(pages[0], 40, 15, 300, 48), tis) << "the header shows the TIS as it stands";
}

INSTANTIATE_TEST_SUITE_P(Sheet, SheetTisPadding, ::testing::Range(1, 13),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

// Rows of the PDF417 symbol are drawn 2 points apart, each 2.34375 points
// tall: the symbol is one unbroken block from b + 177.66 to b + 178 + 2 x rows,
// in every slot.
TEST_F(SheetTest, Pdf417RowsFormOneBlockAtEachSlotsPlace) {
  std::vector<RequestData> requests;
  for (const char* id : {"R-1", "R-2", "R-3", "R-4", "R-5"}) requests.push_back({id});
  requests[2].product = "700001";  // another payload, maybe another row count
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList(requests, "ABCD123456"));
  const std::vector<Page> pages = Render(Checked(ModuleFile("Interface.pdf")), 8);
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].id);
    const RequestData& r = requests[i];
    const std::string payload =
        pdf::sheet::DispensationPayload({r.prescriptionDate, r.prescriber, r.product, r.packages, "ABCD123456"});
    const std::string symbol = barcode::cPDF417().CodigoPDF(payload).ToString();
    const auto rows = std::count(symbol.begin(), symbol.end(), '+');
    ASSERT_GT(rows, 2);
    const Page& page = pages[i / 4];
    const double b = kSlotHeight * static_cast<double>(i % 4);
    const double top = b + 175.65625 + 2, bottom = b + 178 + 2.0 * static_cast<double>(rows);
    // The start pattern opens with eight dark modules after two blank ones:
    // its middle is dark on every row and nowhere above or below the block.
    const double x = 300 + 6 * 0.78125;
    for (double y = top + 0.25; y < bottom - 0.25; y += 0.125)
      ASSERT_TRUE(Dark(page, x, y)) << "a gap in the block at y " << y - b << " of the slot";
    EXPECT_FALSE(Dark(page, x, top - 0.5)) << "ink above the first row";
    EXPECT_FALSE(Dark(page, x, bottom + 0.5)) << "ink below the last row";
    EXPECT_EQ(DecodePdf417(page, 290, static_cast<int>(b) + 171, 570, static_cast<int>(b) + 239), payload);
  }
}

// The logo is written once, grey (three equal samples a pixel, as the
// writer writes every picture in RGB) and uncompressed, and shown on every page.
TEST_F(SheetTest, LogoIsWrittenGrey) {
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList({{"G-1"}, {"G-2"}, {"G-3"}, {"G-4"}, {"G-5"}}));
  const std::string path = Checked(ModuleFile("Interface.pdf"));
  const auto listing = pdftest::RunTool({"pdfimages", "-list", path});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::istringstream in(listing.out);
  std::vector<std::string> images;
  std::size_t line = 0;
  for (std::string text; std::getline(in, text); ++line) {
    if (line < 2) continue;
    std::istringstream cols(text);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
    cols >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object;
    images.push_back(page + " " + width + "x" + height + " " + enc + " object " + object);
  }
  EXPECT_EQ(images.size(), 2u) << listing.out;
  for (const std::string& image : images) EXPECT_EQ(image.substr(1), images[0].substr(1)) << "one object on both pages";
  EXPECT_EQ(images.at(0).substr(2, 11), "114x34 imag") << "raw samples, not compressed";

  pdftest::TempDir out;
  ASSERT_EQ(pdftest::RunTool({"pdfimages", "-f", "1", "-l", "1", path, out / "logo"}).status, 0);
  const std::string ppm = pdftest::ReadBytes(out / "logo-000.ppm");
  const std::string header = "P6\n114 34\n255\n";
  ASSERT_EQ(ppm.substr(0, header.size()), header);
  const std::string samples = ppm.substr(header.size());
  ASSERT_EQ(samples.size(), 114u * 34u * 3u);
  std::set<char> greys;
  for (std::size_t p = 0; p < samples.size(); p += 3) {
    ASSERT_TRUE(samples[p] == samples[p + 1] && samples[p] == samples[p + 2]) << "pixel " << p / 3 << " is not grey";
    greys.insert(samples[p]);
  }
  EXPECT_GT(greys.size(), 2u) << "a picture, not a blank";
}
