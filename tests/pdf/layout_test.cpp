// Text layout on fixed metrics: words, wrapping, alignment, justification,
// the split of over-wide words, and the lines a text box writes.
#include <gtest/gtest.h>

#include "pdf/writer/cfont.h"
#include "pdf/writer/output.h"
#include "pdf/writer/text_layout.h"
#include "pdf_tools.h"

namespace {

// Every character 6 points at size 10, the blank 3, "M" 50.
pdf::Widths FixedWidths() {
  // Widths are in thousandths of the font size: 600 * 10 / 1000 = 6 points. The blank and "M" must
  // be set after the loop, which fills every code but 0.
  pdf::Widths w{};
  for (int c = 1; c < 256; ++c) w[c] = 600;
  w[' '] = 300;
  w['M'] = 5000;
  return w;
}

// Cases name just the fields they change. Designated initializers must follow the declaration
// order, so reordering these fields breaks the cases below.
struct Box {
  std::int16_t height = 100, width = 100;
  std::int32_t hAlign = pdf::hLeft, vAlign = pdf::vTop;
};

// The lines WriteTextBox writes for a box at Top 100, Left 20, size 10, on an
// A4 portrait page (first baseline at 842 - 100 - 10 = 732).
std::string LayOut(const std::string& text, Box box) {
  auto out = pdf::Output::ToMemory();
  out->SetPageSize(595, 842);
  pdf::cFont font;
  font.SetLayoutWidths(FixedWidths(), "F1");
  // The vertical alignment goes in before the horizontal one, the reverse of Box. Both are 32-bit
  // integers, so a swap would still compile.
  font.WriteTextBox(*out, 100, 20, box.height, box.width, text, 10, box.vAlign, box.hAlign, "F1");
  return out->Buffer();
}

}  // namespace

// Expected positions follow from the fixed widths. "AB CD" measures 4 * 6 + 3 = 27, so flush right
// it starts at 20 + 100 - 27 = 93, and centred at 20 + 36.5, giving 56. Justified in 41 points,
// "AA BB" has 14 to spare and its one blank gets 13.50, just under that; the last line is not
// stretched. Three lines in a box 20 high, aligned to the bottom, overflow upwards: the first
// baseline rises from 732 to 742.
TEST(PdfLayout, TextBoxLines) {
  using pdftest::Lines;
  struct Case {
    const char* name;
    std::string text;
    Box box;
    std::vector<std::string> lines;
  } cases[] = {
      {"one line", "AB CD", {}, {"1 0 0 1 20 732 Tm", "0.00 Tw", "<4142204344> Tj"}},
      {"right", "AB CD", {.hAlign = pdf::hRight}, {"1 0 0 1 93 732 Tm", "0.00 Tw", "<4142204344> Tj"}},
      {"centre, half to even", "AB CD", {.hAlign = pdf::hCenter}, {"1 0 0 1 56 732 Tm", "0.00 Tw", "<4142204344> Tj"}},
      {"wrapped",
       "AAAA BBBB CCCC",
       {.width = 50},
       {"1 0 0 1 20 732 Tm", "0.00 Tw", "<41414141> Tj", "1 0 0 1 20 722 Tm", "0.00 Tw", "<42424242> Tj",
        "1 0 0 1 20 712 Tm", "0.00 Tw", "<43434343> Tj"}},
      {"justified",
       "AA BB CC DD",
       {.width = 41, .hAlign = pdf::hjustify},
       {"1 0 0 1 20 732 Tm", "13.50 Tw", "<4141204242> Tj", "1 0 0 1 20 722 Tm", "0.00 Tw", "<4343204444> Tj"}},
      {"justified line as wide as the box",
       "AA BB CC",
       {.width = 27, .hAlign = pdf::hjustify},
       {"1 0 0 1 20 732 Tm", "-0.10 Tw", "<4141204242> Tj", "1 0 0 1 20 722 Tm", "0.00 Tw", "<4343> Tj"}},
      {"justified one-word line",
       "AAAAAA BB",
       {.width = 40, .hAlign = pdf::hjustify},
       {"1 0 0 1 20 732 Tm", "0.00 Tw", "<414141414141> Tj", "1 0 0 1 20 722 Tm", "0.00 Tw", "<4242> Tj"}},
      {"double blanks", "AB  CD", {}, {"1 0 0 1 20 732 Tm", "0.00 Tw", "<4142204344> Tj"}},
      {"leading blank", " AB", {.hAlign = pdf::hRight}, {"1 0 0 1 105 732 Tm", "0.00 Tw", "<204142> Tj"}},
      {"empty text", "", {}, {}},
      {"split word",
       "ABCDEFGHIJ",
       {.width = 40},
       {"1 0 0 1 20 732 Tm", "0.00 Tw", "<20414243444546> Tj", "1 0 0 1 20 722 Tm", "0.00 Tw", "<4748494A> Tj"}},
      {"character wider than the box",
       "MA",
       {.width = 40},
       {"1 0 0 1 20 732 Tm", "0.00 Tw", "<> Tj", "1 0 0 1 20 722 Tm", "0.00 Tw", "<4D> Tj", "1 0 0 1 20 712 Tm",
        "0.00 Tw", "<41> Tj"}},
      {"bottom, taller than the box",
       "AAAA BBBB CCCC",
       {.height = 20, .width = 50, .vAlign = pdf::vBottom},
       {"1 0 0 1 20 742 Tm", "0.00 Tw", "<41414141> Tj", "1 0 0 1 20 732 Tm", "0.00 Tw", "<42424242> Tj",
        "1 0 0 1 20 722 Tm", "0.00 Tw", "<43434343> Tj"}},
      {"middle, half to even", "AB", {.height = 25, .vAlign = pdf::vMiddle}, {"1 0 0 1 20 724 Tm", "0.00 Tw", "<4142> Tj"}},
      {"unknown alignments", "AB", {.hAlign = 9, .vAlign = 9}, {"1 0 0 1 20 732 Tm", "0.00 Tw", "<4142> Tj"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LayOut(c.text, c.box), Lines(c.lines));
  }
}

TEST(PdfLayout, WordsAndWidths) {
  auto w = FixedWidths();
  EXPECT_EQ(pdf::SplitWords(pdf::CollapseBlanks("a   b  c")), (std::vector<std::string_view>{"a", "b", "c"}));
  // A blank at either end yields an empty word, while an empty text yields no words at all.
  EXPECT_EQ(pdf::SplitWords(" a "), (std::vector<std::string_view>{"", "a", ""}));
  EXPECT_TRUE(pdf::SplitWords("").empty());
  EXPECT_EQ(pdf::SplitWords("a\tb\rc").size(), 1u);  // only the blank separates words
  // Rounding at every character: 6, then 6 + 2.5 = 8.5 -> 8, then 14.
  w[' '] = 250;
  EXPECT_EQ(pdf::TextWidth("A B", w, 10, 0.0), 14);
  // The extra spacing is added apart from the rounding: 8.5 -> 8, plus 1 is 9, plus 6 is 15.
  // Rounding 6 + 2.5 + 1 = 9.5 in one go would give 10 and end at 16.
  EXPECT_EQ(pdf::TextWidth("A B", w, 10, 1.0), 15);
  // Three characters take 18 of the 20 points and a fourth would need 24. Each piece gets a blank
  // in front, the first one too, which is why a split word in a text box starts with a blank or an
  // empty line.
  EXPECT_EQ(pdf::SplitWideWords("ABCDEFGHIJ", w, 10, 20), " ABC DEF GHI J");
  EXPECT_EQ(pdf::SplitWideWords("AB", w, 10, 0), " A B");  // a zero-wide box still ends
  // Gives the number of the error raised, or 0 when the call returns normally.
  auto number = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const platform::Error& e) {
      return e.Number;
    }
    return 0;
  };
  EXPECT_EQ(number([&] { pdf::SplitWideWords("AB", w, 10, -1); }), 5);
  // With no character to place, the negative width raises nothing.
  EXPECT_EQ(number([&] { pdf::SplitWideWords("", w, 10, -1); }), 0);
  // The explicit length keeps the zero byte; the literal alone would end at "A".
  EXPECT_EQ(number([&] { pdf::TextWidth(std::string("A\0B", 3), w, 10, 0); }), 9);
  // 6000 * 6 = 36000 points is more than a signed 16-bit number holds (32767).
  EXPECT_EQ(number([&] { pdf::TextWidth(std::string(6000, 'A'), w, 10, 0); }), 6);
}

TEST(PdfLayout, CountLines) {
  pdf::cFont font;
  font.SetLayoutWidths(FixedWidths(), "F1");
  // Two words need 24 + 3 + 24 = 51 points: one too many for 50, while a box of exactly 51 takes
  // them on one line.
  EXPECT_EQ(font.CountLines("AAAA BBBB CCCC", 10, 50), 3);
  EXPECT_EQ(font.CountLines("AAAA BBBB CCCC", 10, 51), 2);
  EXPECT_EQ(font.CountLines("", 10, 50), 0);
  EXPECT_EQ(font.CountLines("ABCDEFGHIJ", 10, 40), 2);
  // 6 + 3 + 1 + 6 = 16. Counting the two UTF-8 bytes of each "Ñ" separately would give 28.
  EXPECT_EQ(font.TextWidth("Ñ Ñ", 10, 1.0), 16);  // UTF-8 in, one code per character
}
