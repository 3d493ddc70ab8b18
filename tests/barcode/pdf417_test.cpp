/*
 * Checks the PDF417 encoder from its fixed tables up to finished symbols. The lower tests take the
 * steps apart: text is split into blocks, compacted into codewords, padded, given error correction
 * and turned into rows of glyph letters. The upper ones treat the result as a reader would,
 * drawing the rows with the real barcode font and having zxing decode them, or comparing the
 * modules with those of zint. Expected values are worked out from the symbol's level, rows and
 * columns where possible, so a change of shape shows up in several tests at once.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <set>

#include "barcode_support.h"
#include "pdf/barcode/barcode_font.h"
#include "pdf/barcode/pdf417.h"
#include "pdf/barcode/pdf417_internal.h"
#include "tests/support/test_names.h"

namespace barcode {
namespace {

using namespace pdf417;

std::vector<int> DataOf(const Pdf417Symbol& s) {
  // Between the length descriptor and the error correction.
  const std::size_t ecc = std::size_t{2} << s.level;
  return {s.codewords.begin() + 1, s.codewords.end() - static_cast<std::ptrdiff_t>(ecc)};
}

std::vector<int> CompactedOf(std::string_view text) {
  // Gives the codewords alone, without length descriptor, padding or error correction, so they can
  // be compared with the start of DataOf.
  const auto blocks = SplitIntoBlocks(text);
  return Compact(text, blocks);
}

// A payload shaped like the dispensing sheet's.
std::string SheetPayload(std::string tis = "000012345") {
  return "20240115|00000000000000000000000000000000|000000|1234567890|000000|000000|0000000000|654321|2|" + tis;
}

// --- fixed tables -------------------------------------------------------------

TEST(Pdf417Patterns, EveryPatternIsFourBarsAndFourSpacesOfItsClusterAllDistinct) {
  // The table is indexed 0 to 2, while the clusters are numbered 0, 3 and 6.
  for (int cluster = 0; cluster < 3; ++cluster) {
    std::set<std::uint32_t> seen;
    for (int cw = 0; cw < kModulus; ++cw) {
      const std::uint32_t p = kClusterPatterns[cluster][cw];
      SCOPED_TRACE(::testing::Message() << "cluster " << 3 * cluster << " codeword " << cw);
      // A pattern is 17 modules wide, one bit each, with the leftmost module in bit 16.
      ASSERT_LT(p, 1u << 17);
      ASSERT_TRUE(p >> 16 & 1) << "starts with a bar";
      ASSERT_FALSE(p & 1) << "ends with a space";
      // Elements from left to right: bar, space, ... (8 in all, each 1-6 modules).
      std::vector<int> widths;
      for (int m = 16; m >= 0; --m) {
        const bool bar = p >> m & 1;
        // The first element is a bar, so an odd count means a bar is being measured. A module of
        // the other colour opens a new element.
        if (widths.empty() || bar != (widths.size() % 2 == 1)) widths.push_back(0);
        ++widths.back();
      }
      ASSERT_EQ(widths.size(), 8u);
      for (int w : widths) ASSERT_TRUE(w >= 1 && w <= 6);
      // The even elements are the bars. 0x1D5C0 has widths 3 1 1 1 1 1 3 6, so its bars give 3 - 1
      // + 1 - 3 + 9 = 9, which is cluster 0. Adding 9 keeps the remainder from going negative: the
      // bars cover at most 13 modules, so the sum is never below -9.
      EXPECT_EQ((widths[0] - widths[2] + widths[4] - widths[6] + 9) % 9, 3 * cluster);
      EXPECT_TRUE(seen.insert(p).second);
    }
  }
  EXPECT_EQ(kClusterPatterns[0][0], 0x1D5C0u);
  EXPECT_EQ(kClusterPatterns[0][1], 0x1EAF0u);
}

TEST(Pdf417Ecc, GeneratorOfLevelOne) {
  // The coefficients of (x - 3)(x - 9)(x - 27)(x - 81) modulo 929, lowest power first and without
  // the leading 1. The first is 3^10 mod 929 = 522, the last is -(3 + 9 + 27 + 81) mod 929 = 809.
  const auto a = GeneratorCoefficients(1);
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{522, 568, 723, 809}));
}

// A codeword sequence is valid when its polynomial (first codeword the highest power)
// vanishes at 3, 3^2, ..., 3^k.
void ExpectSyndromesZero(const std::vector<int>& codewords, int level) {
  const int k = 2 << level;
  int root = 1;
  for (int j = 1; j <= k; ++j) {
    // The root is 3^j, reduced at each step so that the products stay well inside an int.
    root = root * 3 % kModulus;
    int value = 0;
    // Horner's rule: multiplying by the root before adding the next codeword gives the first
    // codeword the highest power. A wrong order of the error correction codewords would therefore
    // fail here too.
    for (int c : codewords) value = (value * root + c) % kModulus;
    EXPECT_EQ(value, 0) << "syndrome " << j << " of level " << level;
  }
}

TEST(Pdf417Ecc, CodewordsSatisfyTheSyndromeEquations) {
  for (int level = 0; level <= 8; ++level) {
    std::vector<int> data;
    // Made-up but repeatable codewords, from 40 of them at level 0 to 96 at level 8, so that each
    // level is tried whatever level the encoder would pick for a text.
    for (int i = 0; i < 40 + 7 * level; ++i) data.push_back((i * 577 + level * 31) % kModulus);
    std::vector<int> all = data;
    const auto ecc = ErrorCorrection(data, level);
    ASSERT_EQ(ecc.size(), std::size_t{2} << level);
    all.insert(all.end(), ecc.begin(), ecc.end());
    ExpectSyndromesZero(all, level);
  }
  // Whole symbols as well, where the length descriptor and the padding have to be covered by the
  // error correction.
  for (const std::string& text : std::vector<std::string>{"AB", "123456", SheetPayload(), std::string(700, 'x')}) {
    const Pdf417Symbol s = EncodePdf417(text);
    ExpectSyndromesZero(s.codewords, s.level);
  }
}

// --- compaction ---------------------------------------------------------------

TEST(Pdf417, SymbolOfAB) {
  const Pdf417Symbol s = EncodePdf417("AB");
  // A and B are 0 and 1, so they share the codeword 0 x 30 + 1 = 1. The descriptor 2 counts itself
  // and that codeword. Level 2 adds eight more, which makes ten rows of one column.
  EXPECT_EQ(s.codewords, (std::vector<int>{2, 1, 85, 602, 270, 200, 483, 359, 497, 817}));
  EXPECT_EQ(s.level, 2);
  EXPECT_EQ(s.columns, 1);
  EXPECT_EQ(s.rows, 10);
  EXPECT_EQ(s.status, Pdf417Status::Ok);
  const std::string rows = Pdf417GlyphRows(s);
  // The first row is the start glyph, the left indicator, the data codeword, the right indicator
  // and the stop glyph. Each codeword is three letters, with an asterisk before and after it.
  EXPECT_EQ(rows.substr(0, 17), "+*unk*ypy*urA*-\r\n");
}

struct CompactionCase {
  std::string text;
  std::vector<int> data;  // the data codewords, before padding
};

class Pdf417CompactionTest : public ::testing::TestWithParam<CompactionCase> {};

TEST_P(Pdf417CompactionTest, GivesTheDataCodewords) { EXPECT_EQ(CompactedOf(GetParam().text), GetParam().data); }

// Text packs two values per codeword as 30 x first + second. Digits get a 1 in front and are
// written in base 900: 1123456 = 1 x 900 x 900 + 348 x 900 + 256. Bytes go six at a time into five
// codewords, opened by 924 when their number is a multiple of six and by 901 otherwise; the
// seventh byte of seven is then written as itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pdf417CompactionTest,
    ::testing::Values(
        CompactionCase{"ab", {810, 59}},  // latch to lower (27), 0, 1, filled with 29
        CompactionCase{"123456", {902, 1, 348, 256}},
        CompactionCase{"5", {902, 15}},
        CompactionCase{"\xE9", {913, 233}},
        // A one-digit block between text blocks becomes text: one text block.
        CompactionCase{"A1B", {0 * 30 + 28, 1 * 30 + 28, 1 * 30 + 29}},  // A, latch mixed, 1, latch upper, B, fill
        // After a numeric block, one byte needs the byte latch: 913 is for text compaction only.
        CompactionCase{"12345678901234\xE9", {902, 171, 209, 269, 12, 434, 901, 233}},
        // Six bytes whose value is small still give five codewords.
        CompactionCase{std::string("\0\0\0\0\1\2", 6), {924, 0, 0, 0, 0, 258}},
        CompactionCase{"\xE9\xE8\xE7\xE6\xE5\xE4\xE3", {901, 391, 893, 537, 426, 108, 227}},
        // Shifts: one upper letter among lower ones, one punctuation mark in upper.
        CompactionCase{"abCd", {27 * 30 + 0, 1 * 30 + 27, 2 * 30 + 3}},
        CompactionCase{"A!B", {0 * 30 + 29, 10 * 30 + 1}},
        CompactionCase{"a\tb", {27 * 30 + 0, 29 * 30 + 12, 1 * 30 + 29}}),
    testsupport::NameBy<CompactionCase>([](const CompactionCase& c) { return c.text; }));

TEST(Pdf417, TextCompactionWritesEveryCharacterOfTheTextClass) {
  // All 256 values are tried, so a character missing from the table fails as surely as one that
  // should not be there. An empty mask means text compaction cannot write the character.
  for (int c = 0; c < 256; ++c) {
    const bool text = c == '\t' || c == '\n' || c == '\r' || (c >= 32 && c <= 126);
    EXPECT_EQ(TextCompactionOf(static_cast<unsigned char>(c)).mask != 0, text) << c;
  }
  EXPECT_EQ(TextCompactionOf(' ').mask, kUpper | kLower | kMixed);
  EXPECT_EQ(TextCompactionOf('\r').mask, kMixed | kPunctuation);
  EXPECT_EQ(TextCompactionOf('\r').value, 11);
  EXPECT_EQ(TextCompactionOf('\n').mask, kPunctuation);
  EXPECT_EQ(TextCompactionOf('\n').value, 15);
}

TEST(Pdf417, TextLatchOpensEveryTextBlockButTheFirst) {
  // The 20 digits form a numeric block between two text blocks. A symbol starts in text
  // compaction, so only "abc" needs the latch. Packed values end at 29 x 30 + 29 = 899, below the
  // mode codewords, so counting kText counts latches.
  const auto data = CompactedOf("ABCDEFGH12345678901234567890abc");
  EXPECT_NE(data.front(), kText);
  EXPECT_EQ(std::count(data.begin(), data.end(), kText), 1);
}

// Text of n data codewords: upper-case letters, two per codeword.
std::string TextOfCodewords(int n) { return std::string(static_cast<std::size_t>(2 * n), 'Q'); }

TEST(Pdf417, LevelFollowsTheDataCodewords) {
  // Both sides of each limit: 40 codewords are the last of level 2 and 41 the first of level 3.
  // The counts leave out the length descriptor.
  const std::pair<int, int> cases[] = {{1, 2}, {40, 2}, {41, 3}, {160, 3}, {161, 4}, {320, 4}, {321, 5}};
  for (auto [n, level] : cases) {
    const Pdf417Symbol s = EncodePdf417(TextOfCodewords(n));
    EXPECT_EQ(s.level, level) << n;
    EXPECT_EQ(s.status, Pdf417Status::Ok);
  }
}

TEST(Pdf417, LevelIsLoweredWhenTheSymbolWouldNotFit) {
  // With the descriptor, 870 codewords and the 64 of level 5 make 935, more than the 928 a symbol
  // may hold. Level 4 needs 32, which makes 903 and fits 14 columns once padded.
  const Pdf417Symbol s = EncodePdf417(TextOfCodewords(870));
  EXPECT_EQ(s.status, Pdf417Status::LevelLowered);
  EXPECT_EQ(s.level, 4);
  EXPECT_EQ(s.columns, 14);
  EXPECT_LE(s.codewords.size(), 928u);
  Pdf417Status status{};
  // A lowered level is a notice and not a failure: the rows are still returned, and only the
  // status tells the caller.
  EXPECT_FALSE(Pdf417Rows(TextOfCodewords(870), &status).empty());
  EXPECT_EQ(status, Pdf417Status::LevelLowered);
}

TEST(Pdf417, FailuresGiveNoRows) {
  Pdf417Status status{};
  EXPECT_EQ(Pdf417Rows("", &status), "");
  EXPECT_EQ(status, Pdf417Status::EmptyText);
  // A thousand codewords exceed 928 before any error correction is added, so lowering the level
  // cannot help.
  EXPECT_EQ(Pdf417Rows(TextOfCodewords(1000), &status), "");
  EXPECT_EQ(status, Pdf417Status::TooLarge);
}

TEST(Pdf417, PaddingFillsRowsAndMakesAtLeastThree) {
  for (const std::string& text :
       std::vector<std::string>{"A", "AB", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", SheetPayload(), std::string(333, '7')}) {
    const Pdf417Symbol s = EncodePdf417(text);
    SCOPED_TRACE(text);
    EXPECT_EQ(s.codewords.size() % static_cast<std::size_t>(s.columns), 0u);
    EXPECT_GE(s.rows, 3);
    const auto data = DataOf(s);
    // The descriptor counts itself, the data and the padding, but not the error correction.
    EXPECT_EQ(s.codewords[0], static_cast<int>(data.size()) + 1);
    const auto compacted = CompactedOf(text);
    // Has to stop the test here, because the comparison below reads as many elements from data as
    // compacted has.
    ASSERT_GE(data.size(), compacted.size());
    EXPECT_TRUE(std::equal(compacted.begin(), compacted.end(), data.begin()));
    EXPECT_TRUE(std::all_of(data.begin() + static_cast<std::ptrdiff_t>(compacted.size()), data.end(),
                            [](int c) { return c == kPadding; }));
  }
}

TEST(Pdf417, SheetPayloadIsLevelThreeInThreeColumns) {
  // Last fields of 9 and 12 characters may change the number of rows, but not the level or the
  // number of columns.
  for (const char* tis : {"000012345", "123456789012"}) {
    const Pdf417Symbol s = EncodePdf417(SheetPayload(tis));
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(s.columns, 3);
    EXPECT_GE(s.rows, 26);
    EXPECT_LE(s.rows, 27);
  }
}

TEST(Pdf417, GlyphRowsHaveTheirFrameAndThreeLettersPerCodeword) {
  const Pdf417Symbol s = EncodePdf417(SheetPayload());
  const std::string rows = Pdf417GlyphRows(s);
  std::size_t begin = 0;
  int count = 0;
  // Each turn starts behind the previous line end, so after the loop begin stands behind the last
  // one.
  for (std::size_t end; (end = rows.find("\r\n", begin)) != std::string::npos; begin = end + 2, ++count) {
    const std::string row = rows.substr(begin, end - begin);
    ASSERT_EQ(row.substr(0, 2), "+*");
    ASSERT_EQ(row.back(), '-');
    const std::string body = row.substr(2, row.size() - 3);
    // Four characters per codeword, three letters and the asterisk after them, for the data
    // columns and the two indicators. With three columns that is 4 x 5 = 20.
    ASSERT_EQ(body.size(), 4u * static_cast<std::size_t>(s.columns + 2));
    for (std::size_t i = 0; i < body.size(); i += 4) {
      EXPECT_NE(kGlyphAlphabet.find(body.substr(i, 3)[0]), std::string_view::npos);
      EXPECT_EQ(body[i + 3], '*');
    }
  }
  // Nothing may follow the last line end.
  EXPECT_EQ(begin, rows.size());
  EXPECT_EQ(count, s.rows);
}

TEST(Pdf417, RowIndicatorsCarryRowsLevelAndColumns) {
  const Pdf417Symbol s = EncodePdf417(SheetPayload());
  // The shape is spread over three values. With 26 rows, level 3 and 3 columns, they are 25 / 3 =
  // 8, 3 x 3 + 25 % 3 = 10 and 2.
  const int rowsPart = (s.rows - 1) / 3, levelPart = 3 * s.level + (s.rows - 1) % 3, columnsPart = s.columns - 1;
  for (int r = 0; r < s.rows; ++r) {
    const auto row = Pdf417RowCodewords(s, r);
    // Each group of three rows adds 30 more. In the example, row 4 has base 30 and the second
    // pair, so its left indicator is 40 and its right one 38. Any three neighbouring rows thus
    // carry the whole shape on either side.
    const int b = 30 * (r / 3);
    const std::pair<int, int> expected[] = {
        {rowsPart, columnsPart}, {levelPart, rowsPart}, {columnsPart, levelPart}};
    EXPECT_EQ(row.front(), b + expected[r % 3].first) << r;
    EXPECT_EQ(row.back(), b + expected[r % 3].second) << r;
  }
}

// The glyph rows of a symbol, one text each with its CR LF, as the sheet cuts them.
std::vector<std::string> GlyphRowsOf(const Pdf417Symbol& s) {
  const std::string rows = Pdf417GlyphRows(s);
  std::vector<std::string> cut;
  // The line end stays with its row, and an unfinished piece after the last one would be left out.
  for (std::size_t begin = 0, end; (end = rows.find("\r\n", begin)) != std::string::npos; begin = end + 2)
    cut.push_back(rows.substr(begin, end - begin + 2));
  return cut;
}

TEST(Pdf417, ShapeIsReadBackFromTheRowIndicators) {
  // Levels 2 to 5, and rows of each remainder by 3.
  for (int n : {1, 40, 41, 100, 161, 250, 321, 500, 700}) {
    const Pdf417Symbol s = EncodePdf417(TextOfCodewords(n));
    const std::vector<std::string> rows = GlyphRowsOf(s);
    const std::optional<Pdf417Shape> shape = ReadPdf417Shape(rows);
    ASSERT_TRUE(shape.has_value()) << n;
    EXPECT_EQ(shape->rows, s.rows) << n;
    EXPECT_EQ(shape->columns, s.columns) << n;
    EXPECT_EQ(shape->level, s.level) << n;
    // A row lost, or rows out of their order: the indicators no longer agree.
    EXPECT_FALSE(ReadPdf417Shape(std::vector<std::string>(rows.begin(), rows.end() - 1)).has_value()) << n;
    // Rows 1 and 4 have the same remainder by 3, so they use the same cluster and carry the same
    // kind of value. Only the row group, 0 against 30 in the indicators, gives the swap away. It
    // takes five rows to have both.
    if (rows.size() > 4) {
      std::vector<std::string> swapped = rows;
      std::swap(swapped[1], swapped[4]);
      EXPECT_FALSE(ReadPdf417Shape(swapped).has_value()) << n;
    }
  }
}

// --- against real peers -------------------------------------------------------

const barcode_test::FontGlyphs& Font() {
  // Built on first use and shared by the later tests, so the glyphs are read from the font only
  // once.
  static const barcode_test::FontGlyphs font(BarcodeFontFile());
  return font;
}

// The name is kept beside the text because many texts hold characters that a test name may not
// contain.
struct Payload {
  std::string name;
  std::string text;
};

class Pdf417DecodeTest : public ::testing::TestWithParam<Payload> {};

TEST_P(Pdf417DecodeTest, ZxingReadsTheRowsDrawnInTheFont) {
  const std::string& text = GetParam().text;
  Pdf417Status status{};
  const std::string glyphRows = Pdf417Rows(text, &status);
  ASSERT_FALSE(glyphRows.empty());
  const auto rows = Font().Draw(glyphRows);
  // Encoded a second time only to learn the shape, which the glyph rows do not state directly.
  const Pdf417Symbol s = EncodePdf417(text);
  // The width checked below adds up from the glyphs: start 18, two indicators of 17 each, the
  // closing asterisk 2 and stop 19 make 73. Each data column adds 17, and the carriage return and
  // line feed draw 4 blank modules each.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(s.rows));
  // Two blank modules, start, indicators and data, stop, two blank modules, then the line end.
  for (const auto& row : rows) ASSERT_EQ(row.size(), 73u + 17u * static_cast<std::size_t>(s.columns) + 8u);
  EXPECT_EQ(barcode_test::DecodePdf417(rows), text);
}

std::string Bytes(int from, int count) {
  std::string s;
  // Codes above 127 are converted to char, so Bytes(128, 128) yields each byte from 0x80 to 0xFF
  // once.
  for (int i = 0; i < count; ++i) s += static_cast<char>(from + i);
  return s;
}

// Literals such as "\xE9" "def" are written in two parts because a hexadecimal escape takes in all
// hex digits that follow, and "def" would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Payloads, Pdf417DecodeTest,
    ::testing::Values(
        Payload{"sheet", SheetPayload()},
        Payload{"sheet_long_tis", SheetPayload("BBBB123456789012")},
        Payload{"letters_digits", "ABC123def456GHI7890jkl"},
        Payload{"every_text_character", [] {
                  // Built by a lambda called on the spot: the three control characters text
                  // compaction can write, then the printable ones from 32 to 126.
                  std::string s = "\t\r\n";
                  for (int c = 32; c < 127; ++c) s += static_cast<char>(c);
                  return s;
                }()},
        Payload{"punctuation", "Hello, World! (test) [x] {y} <z> ~`@#$%^&*_+=|\\:;\"'?/.,-"},
        Payload{"mixed_case", "MiXeD CaSe TeXt aNd MoRe wOrDs"},
        Payload{"line_ends", "line one\r\nline two\tend\n"},
        Payload{"above_127", "Pe\xF1" "alver Mu\xF1" "oz \x96 receta n\xBA 5 \x80"},
        Payload{"bytes_in_sixes", Bytes(0xC0, 12)},
        Payload{"all_bytes", Bytes(128, 128)},
        Payload{"single_byte", "\xE9"},
        Payload{"byte_in_text", "abc\xE9" "def"},
        Payload{"numeric_then_byte", "12345678901234\xE9"},
        Payload{"byte_then_numeric", "\xE9\xE8\xE7" "123456789012345678901234567890"},
        Payload{"text_numeric_text", "ABC12345678901234DEF"},
        Payload{"numeric_text", "98765432109876543210abc"},
        Payload{"short_numeric", "5"},
        Payload{"long_numeric", std::string(44 * 3 + 7, '3') + "1234567"},
        Payload{"level_4", std::string(400, 'k')},
        Payload{"level_5", std::string(800, 'M')},
        Payload{"level_lowered", TextOfCodewords(870)}),
    [](const auto& info) { return info.param.name; });

TEST(Pdf417, LongNumericEqualsZint) {
  for (const std::string& digits : std::vector<std::string>{"12345678901234567890123456789012", std::string(150, '8'),
                                                           "0000123456789" + std::string(300, '1')}) {
    // Our symbol is made first and its columns and level are handed to zint, so both draw the same
    // shape and can be compared module by module. The third text begins with zeros, which the base
    // 900 conversion must not lose.
    const Pdf417Symbol s = EncodePdf417(digits);
    const auto ours = Font().Draw(Pdf417GlyphRows(s));
    // zint draws no quiet zone: our rows without their two blank modules on each side and the line end.
    const std::size_t width = 69 + 17 * static_cast<std::size_t>(s.columns);
    const auto zint = barcode_test::ZintDump(
        {"-b", "55", "--cols=" + std::to_string(s.columns), "--secure=" + std::to_string(s.level)}, digits, width);
    // A different number of rows ends the test before the loop below could index past the rows of
    // zint.
    ASSERT_EQ(zint.size(), ours.size()) << digits;
    for (std::size_t r = 0; r < ours.size(); ++r)
      EXPECT_EQ(barcode_test::ModuleRow(ours[r].begin() + 2, ours[r].begin() + 2 + static_cast<std::ptrdiff_t>(width)),
                zint[r])
          << digits << " row " << r;
  }
}

}  // namespace
}  // namespace barcode
