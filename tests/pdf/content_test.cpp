// Page content: the number forms and the exact lines every operator writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "pdf/writer/cpdf.h"
#include "pdf/writer/numbers.h"
#include "pdf_tools.h"
#include "tests/support/scoped_locale.h"

using pdf::cPDF;
using pdftest::Lines;

// Pins down number text and page operators by exact string comparison. The number and colour tests
// call the formatting functions directly, while the content tests run a cPDF in memory: PDFCreate,
// NewPage, drawing, PDFClose, and only then GetPDFStream, from which PageContent takes the page's
// operators. Drawing calls count y down from the top of the page and the file counts it up from
// the bottom, so MoveTo(20, 50) on a page 842 high comes out with y 842 - 50 = 792. ContentOf
// builds a new document for each operator case, so no state passes between them.
TEST(PdfNumbers, Forms) {
  struct Case {
    double value;
    // The columns do not share a tie rule: Rounded takes halves to the even neighbour, so 700.5
    // gives 700 and 701.5 gives 702, while Fixed turns 0.125 into 0.13. General keeps 15
    // significant digits, which is why 0.1 + 0.2 reads 0.3.
    const char *rounded, *general, *f1, *f2, *f4;
  } cases[] = {
      {842, "842", "842", "842.0", "842.00", "842.0000"},
      {-20, "-20", "-20", "-20.0", "-20.00", "-20.0000"},
      {700.5, "700", "700.5", "700.5", "700.50", "700.5000"},
      {701.5, "702", "701.5", "701.5", "701.50", "701.5000"},
      {841.5, "842", "841.5", "841.5", "841.50", "841.5000"},
      {1.0 / 3, "0", "0.333333333333333", "0.3", "0.33", "0.3333"},
      {0.5, "0", "0.5", "0.5", "0.50", "0.5000"},
      {0.125, "0", "0.125", "0.1", "0.13", "0.1250"},  // halves away from zero
      {-0.125, "0", "-0.125", "-0.1", "-0.13", "-0.1250"},
      {0.15, "0", "0.15", "0.2", "0.15", "0.1500"},  // on the 15-digit value
      {9.999, "10", "9.999", "10.0", "10.00", "9.9990"},
      {-0.00001, "0", "-0.00001", "0.0", "0.00", "0.0000"},  // no negative zero
      {1e-7, "0", "0.0000001", "0.0", "0.00", "0.0000"},     // never an exponent
      {123456789012345.6, "123456789012346", "123456789012346", "123456789012346.0", "123456789012346.00",
       "123456789012346.0000"},
      {0.1 + 0.2, "0", "0.3", "0.3", "0.30", "0.3000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.general);
    EXPECT_EQ(pdf::Rounded(c.value), c.rounded);
    EXPECT_EQ(pdf::General(c.value), c.general);
    EXPECT_EQ(pdf::Fixed(c.value, 1), c.f1);
    EXPECT_EQ(pdf::Fixed(c.value, 2), c.f2);
    EXPECT_EQ(pdf::Fixed(c.value, 4), c.f4);
  }
  EXPECT_EQ(pdf::Rounded(-0.4), "0");
  // -0.0 equals 0 in a comparison but carries a sign bit that ordinary formatting would print, so
  // a test for "less than zero" is not enough to drop the minus.
  EXPECT_EQ(pdf::Fixed(-0.0, 4), "0.0000");
  EXPECT_EQ(pdf::General(-0.0), "0");
}

TEST(PdfNumbers, Colors) {
  EXPECT_EQ(pdf::ColorComponents(0), "0.0 0.0 0.0");
  EXPECT_EQ(pdf::ColorComponents(0xFFFFFF), "1.0 1.0 1.0");
  // 128 / 255 is about 0.502, which one decimal shows as 0.5.
  EXPECT_EQ(pdf::ColorComponents(128), "0.5 0.0 0.0");
  EXPECT_EQ(pdf::ColorComponents(0x0000FF), "1.0 0.0 0.0");  // red in the lowest byte
  EXPECT_EQ(pdf::ColorComponents(0xFF0000), "0.0 0.0 1.0");
  // Lowest byte first: 0x99, 0x66 and 0x33 are 153, 102 and 51, and over 255 they give 0.6, 0.4
  // and 0.2.
  EXPECT_EQ(pdf::ColorComponents(0x336699), "0.6 0.4 0.2");
  EXPECT_EQ(pdf::ColorComponent(0x336699, 1), 0x66);
  EXPECT_EQ(pdf::ColorComponent(0x336699, 3), 0);
}

TEST(PdfNumbers, LocaleDoesNotChangeTheDecimalPoint) {
  // Declared outside the block so that the stream outlives both the writer and the locale guard;
  // the comparison runs after both are gone.
  std::vector<std::uint8_t> bytes;
  {
    testsupport::ScopedLocale comma(testsupport::kCommaDecimalLocale);
    ASSERT_EQ(testsupport::DecimalPoint(), ",");  // else this test would prove nothing
    EXPECT_EQ(pdf::General(10.5), "10.5");
    EXPECT_EQ(pdf::Fixed(10.5, 2), "10.50");
    cPDF doc;
    ASSERT_TRUE(doc.PDFCreate());
    doc.NewPage(pdf::A4_Vertical);
    // Both coordinates have a fraction, so a decimal comma would show in either one; the y is 842
    // - 0.25 = 841.75.
    doc.MoveTo(10.5, 0.25);
    doc.PDFClose();
    bytes = doc.GetPDFStream();
  }
  EXPECT_EQ(pdftest::PageContent(std::string(bytes.begin(), bytes.end())), "10.50 841.75 m\r");
}

namespace {

// The content lines an action writes on an A4 portrait page with fonts F1
// (Type 1) and the document checked by the real tools.
std::string ContentOf(const std::function<void(cPDF&)>& draw, std::int32_t size = pdf::A4_Vertical) {
  cPDF doc;
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and does not compile in
  // a function that returns a string.
  EXPECT_TRUE(doc.PDFCreate());
  doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  doc.NewPage(size);
  draw(doc);
  doc.PDFClose();
  auto v = doc.GetPDFStream();
  std::string bytes(v.begin(), v.end());
  EXPECT_EQ(pdftest::CheckPdfBytes(bytes), "");
  return pdftest::PageContent(bytes);
}

}  // namespace

TEST(PdfContent, Operators) {
  // WRectangle takes top, left, height and width: (100, 70, 90, 120) gives x 70, y 842 - 100 =
  // 742, width 120 and a height of -90 that runs downwards. WLineTo writes no moveto when its
  // start coordinates add to 0, as 10 and -10 do. WCurve leaves out a control point of 0, 0, which
  // decides between l, v, y and c. WCircle puts its control points about 0.552 of the radius away:
  // 742 + 5.52 = 747.52.
  struct Case {
    const char* name;
    std::function<void(cPDF&)> draw;
    std::vector<std::string> lines;
  } cases[] = {
      {"MoveTo", [](cPDF& d) { d.MoveTo(20, 50); }, {"20.00 792.00 m"}},
      {"WLineTo", [](cPDF& d) { d.WLineTo(560, 50); }, {"560 792 l"}},
      {"WLineTo half to even", [](cPDF& d) { d.WLineTo(10.5, 0.5); }, {"10.5 842 l"}},
      {"WLineTo from a start", [](cPDF& d) { d.WLineTo(560, 70, 20, 70); }, {"20.00 772.00 m", "560 772 l"}},
      {"WLineTo start adding to 0", [](cPDF& d) { d.WLineTo(5, 5, 10, -10); }, {"5 837 l"}},
      {"SetLineFormat defaults", [](cPDF& d) { d.SetLineFormat(); }, {"1 w", "0 J", "2 j", "[] 0 d"}},
      {"SetLineFormat", [](cPDF& d) { d.SetLineFormat(3, pdf::RoundCap, pdf::MilterJoin, 2, "[3 1]"); },
       {"3 w", "1 J", "0 j", "[3 1] 2 d"}},
      {"SetColors", [](cPDF& d) { d.SetColors(0, 0xFFFFFF); }, {"1.0 1.0 1.0 rg", "0.0 0.0 0.0 RG"}},
      {"SetColors stroke only", [](cPDF& d) { d.SetColors(0x0000FF, -1); }, {"1.0 0.0 0.0 RG"}},
      {"SetColors nothing", [](cPDF& d) { d.SetColors(); }, {}},
      {"graphic state", [](cPDF& d) { d.SaveGraphicState(), d.RestoreGraphicState(), d.LineStroke(); },
       {"q", "Q", "S"}},
      {"WCode", [](cPDF& d) { d.WCode("0 0 m 1 1 l"); }, {"0 0 m 1 1 l"}},
      {"WRectangle", [](cPDF& d) { d.WRectangle(100, 70, 90, 120); },
       {"q", "1 w", "0.0 0.0 0.0 RG", "70 742 120 -90 re", "S", "Q"}},
      {"WRectangle filled", [](cPDF& d) { d.WRectangle(100, 70, 90, 120, 2, 0x0000FF, true); },
       {"q", "2 w", "1.0 0.0 0.0 RG", "70 742 120 -90 re", "1.0 0.0 0.0 rg", "f", "S", "Q"}},
      {"WCurve straight", [](cPDF& d) { d.WCurve(100, 100); }, {"100 742 l"}},
      {"WCurve straight from a start", [](cPDF& d) { d.WCurve(100, 100, 0, 0, 0, 0, 10, 20); },
       {"10.00 822.00 m", "10.00 822.00 m", "100 742 l"}},
      {"WCurve v", [](cPDF& d) { d.WCurve(100.5, 100, 10, 20); }, {"10 822 100.5 742 v"}},
      {"WCurve y", [](cPDF& d) { d.WCurve(100, 100, 0, 0, 30, 40); }, {"30 802 100 742 y"}},
      {"WCurve c", [](cPDF& d) { d.WCurve(100, 100, 10, 20, 30, 40); }, {"10 822 30 802 100 742 c"}},
      {"WCircle", [](cPDF& d) { d.WCircle(100, 100, 10); },
       {"q", "110.00 742.00 m", "110.00 747.52 105.52 752.00 100.00 752.00 c",
        "94.48 752.00 90.00 747.52 90.00 742.00 c", "90.00 736.48 94.48 732.00 100.00 732.00 c",
        "105.52 732.00 110.00 736.48 110.00 742.00 c", "s", "Q"}},
      {"WText", [](cPDF& d) { d.WText(100, 50, "AB", "F1", 12); },
       {"q", "BT", "/F1 12 Tf", "1.0000 0.0000 0.0000 1.0000 50.0000 742.0000 Tm", "0.0 0.0 0.0 rg", "<4142> Tj",
        "ET", "Q"}},
      {"WText turned and coloured",
       [](cPDF& d) {
         // Writes no line by itself; the colour appears as rg inside the text object that follows,
         // with the high byte as blue.
         d.SetTextColor(0xFF0000);
         // Top 100 and left 50 become the origin 50, 742. At 90 degrees the cosine is 0 and the
         // sine 1, hence the matrix 0 1 -1 0.
         d.WText(100, 50, "", "F1", 12, 90);
       },
       {"q", "BT", "/F1 12 Tf", "0.0000 1.0000 -1.0000 0.0000 50.0000 742.0000 Tm", "0.0 0.0 1.0 rg", "<> Tj", "ET",
        "Q"}},
      {"WText in an open text object",
       [](cPDF& d) {
         // With a text object already open, WText adds no BT and ET of its own, and its q and Q
         // fall inside the open one.
         d.WTextCode(pdf::BeginText, {});
         d.WText(0, 0, "\xC3\x91", "F1", 8);  // Ñ is D1 in Windows-1252
         d.WTextCode(pdf::EndText, {});
       },
       {"BT", "q", "/F1 8 Tf", "1.0000 0.0000 0.0000 1.0000 0.0000 842.0000 Tm", "0.0 0.0 0.0 rg", "<D1> Tj", "Q",
        "ET"}},
      {"WTextCode without a text object", [](cPDF& d) { d.WTextCode(pdf::TextShow, {"AB"}); }, {}},
      {"WTextCode",
       [](cPDF& d) {
         using platform::Variant;
         d.WTextCode(pdf::BeginText, {});
         d.WTextCode(pdf::SetFont, {"F1", std::int16_t{10}});
         d.WTextCode(pdf::SetColor, {std::int32_t{0x0000FF}});
         d.WTextCode(pdf::SetPos, {10.5, std::int16_t{42}});
         // Operands may also come as text: "2.5" is converted and gives 842 - 2.5 = 839.5.
         d.WTextCode(pdf::SetPos, {"7", "2.5"});
         d.WTextCode(pdf::TextShow, {"AB"});
         d.WTextCode(pdf::NewLine, {});
         d.WTextCode(pdf::CharSpace, {0.5});
         d.WTextCode(pdf::WordSpace, {std::int16_t{1}});
         d.WTextCode(pdf::HorizontalScale, {std::int16_t{90}});
         d.WTextCode(pdf::TextLeading, {12.0});
         d.WTextCode(pdf::RenderMode, {std::int16_t{pdf::StrokeText}});
         d.WTextCode(pdf::TextRise, {-3.0});
         // The matrix is written as given: 30.5 stays 30.5, unlike the y of SetPos, which is
         // turned into a distance from the bottom.
         d.WTextCode(pdf::TransformationMatrix, {1.0, 0.0, 0.0, 1.0, 20.0, 30.5});
         // An unknown code leaves no line and raises no error.
         d.WTextCode(99, {});
         d.WTextCode(pdf::EndText, {});
         // The text object is closed by now, so this adds no second T* to the expected lines.
         d.WTextCode(pdf::NewLine, {});
       },
       {"BT", "/F1 10 Tf", "1.0 0.0 0.0 rg", "10.5 800 Td", "7 839.5 Td", "<4142> Tj", "T*", "0.5 Tc", "1 Tw",
        "90 Tz", "12 TL", "1 Tr", "-3 Ts", "1.0000 0.0000 0.0000 1.0000 20.0000 30.5000 Tm", "ET"}},
      {"WTextBox of an empty text with a border",
       [](cPDF& d) { d.WTextBox(100, 70, 90, 120, "", "F1", 10, pdf::hLeft, pdf::vTop, 0, 1, 0, false, 5); },
       {"q", "1 w", "0.0 0.0 0.0 RG", "70 742 120 -90 re", "S", "Q", "BT", "/F1 10 Tf", "0.0 0.0 0.0 rg", "ET"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ContentOf(c.draw), Lines(c.lines));
  }
}

TEST(PdfContent, GridCoversThePage) {
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.NewPage(pdf::UsarAnchoAlto, 20, 10);
  // The lines stand 10 apart and include both edges: y 10 and 0, then x 0, 10 and 20.
  doc.WGrid();
  doc.PDFClose();
  auto v = doc.GetPDFStream();
  EXPECT_EQ(pdftest::PageContent(std::string(v.begin(), v.end())),
            Lines({"q", "0.00 10.00 m", "20 10 l", "0.00 0.00 m", "20 0 l", "0.00 10.00 m", "0 0 l", "10.00 10.00 m",
                   "10 0 l", "20.00 10.00 m", "20 0 l", "S", "Q"}));
}

TEST(PdfContent, FailuresReachTheCaller) {
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.NewPage(pdf::A4_Vertical);
  // Gives the error's number, or 0 when nothing was thrown, so a call that wrongly succeeds fails
  // its comparison. The calls share one document, so each also runs after the failures before it.
  auto number = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const platform::Error& e) {
      return e.Number;
    }
    return 0;
  };
  EXPECT_EQ(number([&] { doc.WText(0, 0, "x", "F9", 10); }), 5);
  EXPECT_EQ(number([&] { doc.GetTextWidth("x", "F9", 10); }), 5);
  doc.WTextCode(pdf::BeginText, {});
  EXPECT_EQ(number([&] { doc.WTextCode(pdf::SetFont, {"F1"}); }), 9);
  EXPECT_EQ(number([&] { doc.WTextCode(pdf::SetPos, {1, "abc"}); }), 13);
  // 842 + 32000 = 32842 is past 32767, the top of a 16-bit integer; the call has to fail and not
  // write a wrapped coordinate.
  EXPECT_EQ(number([&] { doc.WRectangle(-32000, 0, 1, 1); }), 6);
  // 256 is one more than a byte can hold, and it fails with the same number as the coordinate
  // above.
  EXPECT_EQ(number([&] { doc.SetLineFormat(256); }), 6);
}
