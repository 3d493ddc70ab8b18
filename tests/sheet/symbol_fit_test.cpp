// The slot's layout as the check that a symbol reads weighs it, against the
// slot as the sheet draws it: the codewords a symbol loses, counted by hand
// from the geometry for symbols of every height up to the tallest the sheet
// prints, and the identifier's Code 128 read back from the written sheet at
// the place the check takes it to cover.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/barcode/pdf417.h"
#include "pdf/sheet/slot_layout.h"
#include "pdf/sheet/symbol_fit.h"
#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "sheet_env.h"

using namespace sheettest;
namespace slot = pdf::sheet::slot;

// Counted by hand, the sheet's geometry being: a module 0.78125 points, row k's
// bars from y 175.66 + 2k to 178 + 2k, so an inner row's band between its
// neighbours' bars runs from 176 + 2k to 177.66 + 2k and a last row's from
// 176 + 2k to 178 + 2k. Codeword cells begin at x 314.84 (left row indicator),
// data column j at 314.84 + 13.28 j. The next slot's box sides (x 414.5-415.5
// and 429.5-430.5, from y 259.5) fall on data columns 7 and 8 of rows 42 and
// down; the boxes' top line and the slot's rule leave every row a band of a
// point or more. The identifier's lines run from y 203 to 226 (rows 14 to 24;
// row 13 keeps a point clear) and from x 49.5 for 11 (n + 1) + 45 lines for
// an identifier of n characters: 20 reach the left row indicator, 21 data
// column 1, 22 column 2, 23 column 3. A symbol of level L corrects 2^L losses.
TEST(SymbolFit, CodewordsLostCountedByHand) {
  const struct {
    int rows, columns, level;
    std::size_t idLength;
    int lost;
    bool reads;
    const char* why;
  } cases[] = {
      {53, 9, 5, 3, 24, true, "the tallest at 9 columns: rows 42 to 53 lose data columns 7 and 8"},
      {42, 9, 5, 3, 2, true, "only the last row meets the next slot's box sides"},
      {41, 9, 3, 3, 0, true, "the last row keeps 1.5 points above the boxes' top line"},
      {50, 8, 4, 3, 18, false, "rows 42 to 50 lose data columns 7 and 8: more than 16"},
      {45, 7, 3, 3, 4, true, "the side at 430 falls on the right row indicator: one codeword a row"},
      {90, 6, 3, 3, 0, true, "the sides fall on the right row indicator and the stop pattern"},
      {32, 9, 3, 3, 0, true, "the rule crosses the last row and the one above, each keeping a band"},
      {24, 4, 3, 20, 0, true, "20 characters cover the start pattern and the left row indicator"},
      {24, 4, 3, 21, 11, false, "21 characters: data column 1 of rows 14 to 24, the last among them"},
      {24, 4, 4, 21, 11, true, "the same at level 4"},
      {25, 4, 3, 21, 11, false, "row 25 lies below the bars"},
      {14, 4, 3, 21, 1, true, "only the last row, 14, meets the identifier's bars"},
      {13, 4, 3, 23, 0, true, "row 13, the last, keeps a point above the bars' top"},
      {30, 4, 4, 22, 22, false, "22 characters: data columns 1 and 2 of rows 14 to 24"},
      {30, 4, 5, 22, 22, true, "the same at level 5"},
      {30, 4, 5, 23, 33, false, "23 characters: data columns 1 to 3"},
      {44, 9, 4, 21, 17, false, "11 to the identifier and 6 to the box sides of rows 42 to 44"},
      {44, 9, 5, 21, 17, true, "the same at level 5"},
      {53, 9, 5, 21, 35, false, "the tallest loses 24 to the box sides and 11 to the identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows x " + std::to_string(c.columns) + " columns, level " +
                 std::to_string(c.level) + ", identifier of " + std::to_string(c.idLength) + ": " + c.why);
    const int modules = IdentifierModules(Capitals(c.idLength));
    ASSERT_EQ(modules + slot::kQuietZone, 11 * static_cast<int>(c.idLength + 1) + 45) << "the lines counted on";
    EXPECT_EQ(pdf::sheet::LostCodewords(c.rows, c.columns, modules), c.lost);
    EXPECT_EQ(pdf::sheet::RowsReadInTheSlot({c.rows, c.columns, c.level}, modules), c.reads);
  }
}

namespace {

// A line the page strokes, in points from the page's top-left.
struct Stroke {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0;
  bool white = false;
};

// The lines stroked in a page's content: each "m" / "l" path up to its "S",
// with the line width and stroke colour in force.
std::vector<Stroke> Strokes(const std::string& content, double pageHeight) {
  std::vector<Stroke> strokes, path;
  double width = 1, x = 0, y = 0;
  bool white = false;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line, '\r');) {
    std::istringstream tokens(line);
    std::vector<std::string> t;
    for (std::string token; tokens >> token;) t.push_back(token);
    if (t.empty()) continue;
    const std::string& op = t.back();
    if (op == "RG" && t.size() == 4) {
      white = std::stod(t[0]) == 1 && std::stod(t[1]) == 1 && std::stod(t[2]) == 1;
    } else if (op == "w" && t.size() == 2) {
      width = std::stod(t[0]);
    } else if (op == "m" && t.size() == 3) {
      x = std::stod(t[0]), y = pageHeight - std::stod(t[1]);
    } else if (op == "l" && t.size() == 3) {
      const double x1 = std::stod(t[0]), y1 = pageHeight - std::stod(t[1]);
      path.push_back({x, y, x1, y1, width, white});
      x = x1, y = y1;
    } else if (op == "S") {
      strokes.insert(strokes.end(), path.begin(), path.end());
      path.clear();
    }
  }
  return strokes;
}

bool Dark(const Page& page, double x, double y) {
  const int px = static_cast<int>(x * page.scale), py = static_cast<int>(y * page.scale);
  return page.pixels.at(static_cast<std::size_t>(py) * page.width + px) < 128;
}

}  // namespace

// Each slot's identifier barcode is drawn exactly where the check that its
// symbol reads takes it to lie: the same lines, bars as tall, the same quiet
// zone. Identifiers of several lengths, up to one whose quiet zone reaches
// into the symbol.
TEST_F(SheetTest, IdentifierBarsAreDrawnWhereTheSymbolCheckWeighsThem) {
  const std::vector<std::string> ids{"G-1", Capitals(8), Capitals(14), Capitals(20)};
  std::vector<RequestData> requests;
  for (const std::string& id : ids) requests.push_back({id});
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList(requests));
  const std::string path = ModuleFile("Interface.pdf");
  ASSERT_EQ(pdftest::CheckPdf(path), "");
  const std::vector<Stroke> strokes = Strokes(pdftest::PageContent(pdftest::ReadBytes(path)), 842);
  const std::vector<Page> pages = Render(path);
  ASSERT_EQ(pages.size(), 1u);

  for (std::size_t s = 0; s < ids.size(); ++s) {
    SCOPED_TRACE("slot " + std::to_string(s) + ", identifier T" + ids[s]);
    const double b = slot::kHeight * static_cast<double>(s);
    const int modules = IdentifierModules(ids[s]);
    // The check's view, and the same by hand: x from 49.5, one point a line,
    // the modules and 10 of quiet zone, y from b + 203 to b + 226.
    const pdf::sheet::Area weighed = pdf::sheet::IdentifierBars(modules);
    const std::vector<pdf::sheet::Area> painted = pdf::sheet::PaintedNearTheSymbol(modules);
    EXPECT_TRUE(std::any_of(painted.begin(), painted.end(), [&](const pdf::sheet::Area& a) {
      return a.left == weighed.left && a.top == weighed.top && a.right == weighed.right && a.bottom == weighed.bottom;
    })) << "the check weighs the identifier's bars";
    EXPECT_EQ(weighed.left, 49.5);
    EXPECT_EQ(weighed.right, 49.5 + modules + 10);
    EXPECT_EQ(weighed.top, 203);
    EXPECT_EQ(weighed.bottom, 226);

    // The vertical lines the page strokes between the slot's product line and its rule.
    std::vector<Stroke> bars;
    for (const Stroke& st : strokes)
      if (st.x0 == st.x1 && std::min(st.y0, st.y1) >= b + 200 && std::min(st.y0, st.y1) < b + 240)
        bars.push_back(st);
    ASSERT_EQ(static_cast<int>(bars.size()), modules + slot::kQuietZone);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const Stroke& st = bars[i];
      left = std::min(left, st.x0 - st.width / 2), right = std::max(right, st.x0 + st.width / 2);
      top = std::min({top, st.y0, st.y1}), bottom = std::max({bottom, st.y0, st.y1});  // butt caps
      if (i > 0) {
        EXPECT_EQ(st.x0 - bars[i - 1].x0, st.width) << "line " << i << ": the lines abut";
      }
    }
    EXPECT_EQ(left, weighed.left);
    EXPECT_EQ(right, weighed.right);
    EXPECT_EQ(top, b + weighed.top);
    EXPECT_EQ(bottom, b + weighed.bottom);
    EXPECT_FALSE(bars.front().white) << "the start pattern's first bar";
    for (std::size_t i = bars.size() - slot::kQuietZone; i < bars.size(); ++i)
      EXPECT_TRUE(bars[i].white) << "quiet zone line " << i;

    // Rendered, for the bars that end short of the symbol: the stop pattern's
    // last bar, right of the text below, dark from the bars' top to their
    // bottom and not beyond.
    if (weighed.right >= slot::kSymbolLeft - 10) continue;
    const Page& page = pages[0];
    const double x = slot::kIdentifierBarsLeft + modules - 1;
    for (double y = b + weighed.top + 0.25; y < b + weighed.bottom - 0.25; y += 0.25)
      ASSERT_TRUE(Dark(page, x, y)) << "y " << y - b << " of the slot";
    EXPECT_FALSE(Dark(page, x, b + weighed.top - 0.5));
    EXPECT_FALSE(Dark(page, x, b + weighed.bottom + 0.5));
    EXPECT_EQ(DecodeCode128(page, 30, static_cast<int>(b) + 202, 290, static_cast<int>(b) + 227), "T" + ids[s]);
  }
}
