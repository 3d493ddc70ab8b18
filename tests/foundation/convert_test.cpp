// The runtime's conversions, as tables of text -> result or error.
#include <gtest/gtest.h>

#include <ostream>

#include <clocale>
#include <cmath>
#include <functional>
#include <string>

#include "platform/convert.h"
#include "platform/error.h"
#include "platform/variant.h"
#include "tests/support/error_of.h"
#include "tests/support/scoped_locale.h"

using platform::Variant;
using testsupport::ErrorOf;

namespace {

// Runs the platform's conversions between text, numbers, dates and Variants against tables of
// inputs with their expected result or error number. ErrorOf runs a wrapped conversion and gives
// the number it raised, or kOk when it raised none; a result is compared only where success is
// expected. The later suite takes its rows from small factories such as ValOf, NumericOf and
// DateOf, whose callables return text, so one test body serves numbers and dates alike. The last
// tests cover independence from the locale and the rules of Variant itself.
constexpr int kOk = 0;

TEST(Convert, IntegerConversions) {
  // One text is converted to both widths, because the two can differ. Where an error is expected
  // the value column is a filler 0 that is not compared.
  struct Case {
    const char* text;
    // 6 is overflow, 13 is text that is no number. The range is checked after rounding half to
    // even: "32767.5" becomes 32768, too large for 16 bits but fine for 32, while "2147483648" is
    // one past the 32-bit maximum and fails in both.
    int error16;
    std::int16_t value16;
    int error32;
    std::int32_t value32;
  } cases[] = {
      {"12", kOk, 12, kOk, 12},
      {"  -7  ", kOk, -7, kOk, -7},
      {"1.5", kOk, 2, kOk, 2},
      {"2.5", kOk, 2, kOk, 2},
      {"-2.5", kOk, -2, kOk, -2},
      {"3.5", kOk, 4, kOk, 4},
      {"1e3", kOk, 1000, kOk, 1000},
      {"&H10", kOk, 16, kOk, 16},
      {"32767", kOk, 32767, kOk, 32767},
      {"32767.5", 6, 0, kOk, 32768},
      {"40000", 6, 0, kOk, 40000},
      {"-32768", kOk, -32768, kOk, -32768},
      {"2147483648", 6, 0, 6, 0},
      {"", 13, 0, 13, 0},
      {"abc", 13, 0, 13, 0},
      {"12abc", 13, 0, 13, 0},
      {"1,5", 13, 0, 13, 0},
      {".", 13, 0, 13, 0},
  };
  for (const auto& c : cases) {
    std::int16_t v16 = 0;
    std::int32_t v32 = 0;
    // ToInteger also has a form for doubles; the explicit string_view selects the one that reads
    // text.
    EXPECT_EQ(ErrorOf([&] { v16 = platform::ToInteger(std::string_view(c.text)); }), c.error16) << c.text;
    EXPECT_EQ(ErrorOf([&] { v32 = platform::ToLong(std::string_view(c.text)); }), c.error32) << c.text;
    if (c.error16 == kOk) {
      EXPECT_EQ(v16, c.value16) << c.text;
    }
    if (c.error32 == kOk) {
      EXPECT_EQ(v32, c.value32) << c.text;
    }
  }
}

TEST(Convert, LeadingNumberAndNumericTest) {
  struct Case {
    const char* text;
    // Val takes the number at the start and ignores the rest. Blanks between digits are skipped,
    // so "  1 2 3" is 123; "1.2.3" stops at the second point with 1.2, and text with no leading
    // number gives 0 instead of an error.
    double val;
    // True only if the whole text is a number, so "2048 word" fails here although Val reads 2048
    // from it.
    bool numeric;
  } cases[] = {
      {"2048 word", 2048, false}, {"  1 2 3", 123, false}, {"-12.5e2x", -1250, false}, {"", 0, false},
      {"abc", 0, false},          {".5", 0.5, true},       {"1e", 1, false},          {"&HFF", 255, true},
      {" +4 ", 4, true},          {"1.2.3", 1.2, false},   {"20240307", 20240307, true},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(platform::Val(c.text), c.val) << c.text;
    EXPECT_EQ(platform::IsNumeric(c.text), c.numeric) << c.text;
  }
}

TEST(Convert, DatesParseAndFormat) {
  struct Case {
    // Year-first and day-first orders are both read, and a two-digit 24 means 2024. "29/02/2023"
    // is refused because 2023 is no leap year, and an impossible time such as 25:00 spoils an
    // otherwise good date.
    const char* text;
    const char* formatted;  // "yyyymmdd", or nullptr when not a date
  } cases[] = {
      {"2024/03/07", "20240307"}, {"07/03/2024", "20240307"}, {"2024-03-07 10:20:30", "20240307"},
      {"29/02/2024", "20240229"}, {"29/02/2023", nullptr},     {"2024/13/32", nullptr},
      {"", nullptr},              {"hoy", nullptr},            {"07/03/24", "20240307"},
      {"2024/03/07 25:00", nullptr},
  };
  for (const auto& c : cases) {
    auto date = platform::ParseDate(c.text);
    // Asserted rather than expected, so a wrong answer ends the test with the offending text
    // shown.
    ASSERT_EQ(date.has_value(), c.formatted != nullptr) << c.text;
    if (date) {
      EXPECT_EQ(platform::FormatDate(*date, "yyyymmdd"), c.formatted) << c.text;
    }
  }
  double date = *platform::MakeDate({2026, 12, 17, 9, 5, 7});
  // "mm" depends on its place: after the year it is the month, 12, and after "hh" the minutes, 05.
  // "nn" means minutes by itself, and the trailing blank of the pattern is kept.
  EXPECT_EQ(platform::FormatDate(date, "yyyy/mm/dd hh:mm:ss "), "2026/12/17 09:05:07 ");
  EXPECT_EQ(platform::FormatDate(date, "yymmdd"), "261217");
  EXPECT_EQ(platform::FormatDate(date, "dd/mm/yyyy hh:nn:ss"), "17/12/2026 09:05:07");
  EXPECT_DOUBLE_EQ(*platform::MakeDate({1899, 12, 30}), 0.0);
  // Dates count days from 30 December 1899. 1 January 1900 is therefore day 2, and the hundred
  // years after it add 36500 days and 24 leap days, giving 36526.
  EXPECT_DOUBLE_EQ(*platform::MakeDate({2000, 1, 1}), 36526.0);
}

// One conversion as a caller meets it: its text result, or the error it raises.
struct ConversionCase {
  std::string name;
  std::function<std::string()> convert;
  int error;
  // Left empty in rows that expect an error, where it is not compared.
  std::string result = {};
};

// Listings name the row, never its bytes.
void PrintTo(const ConversionCase& row, std::ostream* out) { *out << row.name; }

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesItsResultOrError) {
  // Stays empty if the conversion raises, because the assignment inside the lambda is then never
  // reached.
  std::string got;
  EXPECT_EQ(ErrorOf([&] { got = GetParam().convert(); }), GetParam().error);
  if (GetParam().error == kOk) {
    EXPECT_EQ(got, GetParam().result);
  }
}

std::function<std::string()> ValOf(std::string text) {
  // The text is captured by value: the callable is stored in a row and runs long after this
  // function's parameter is gone.
  return [text] { return platform::NumberToText(platform::Val(text)); };
}
// The number the numeric test reads, or "no".
std::function<std::string()> NumericOf(std::string text) {
  return [text] {
    auto number = platform::ParseNumber(text);
    // IsNumeric must agree with ParseNumber, so a row tests both. A refusal becomes "no", not an
    // error: "1e400" gives "no" here, while Val raises 6 for it.
    EXPECT_EQ(platform::IsNumeric(text), number.has_value());
    return number ? platform::NumberToText(*number) : "no";
  };
}
// The date the date test reads, in `pattern`, or "no".
std::function<std::string()> DateOf(std::string text, std::string pattern = "yyyymmdd") {
  return [text, pattern] {
    auto date = platform::ParseDate(text);
    // IsDate is held to the same answer as ParseDate in the same way.
    EXPECT_EQ(platform::IsDate(text), date.has_value());
    return date ? platform::FormatDate(*date, pattern) : "no";
  };
}

// Needed by the row "17 ene": a date without a year takes the current one, so the expected text is
// this year followed by 0117.
std::string ThisYear() { return platform::FormatDate(platform::Now(), "yyyy"); }

// Some rows worked through: "&O128" reads the digits 1 and 2, 8 + 2 = 10, and leaves the 8.
// Parentheses stand for a minus, so a sign inside them is one too many. In "12/25/2026" 25 cannot
// be a month, so the order flips to month first, while "05/04/2026" stays 5 April. Serial 2958465
// is the last day of 9999 and its half day is noon, hence "12"; -657434 is the first day of year
// 100, written with four digits.
INSTANTIATE_TEST_SUITE_P(
    Fixups, Conversion,
    testing::Values(
        // Octal reading stops at the first digit octal lacks; a number past a double overflows.
        ConversionCase{"ValOctalStopsAtEight", ValOf("&O128"), kOk, "10"},
        ConversionCase{"ValOctal", ValOf("&O17"), kOk, "15"},
        ConversionCase{"ValHexadecimal", ValOf("&H1F"), kOk, "31"},
        ConversionCase{"ValPastADouble", ValOf("1e400"), 6},
        ConversionCase{"ValNegativePastADouble", ValOf("-1e400"), 6},
        ConversionCase{"ValBelowTheSmallestIsZero", ValOf("1e-400"), kOk, "0"},
        // The numeric test takes a sign after the digits, blanks beside a sign, and parentheses.
        ConversionCase{"NumericTrailingMinus", NumericOf("12-"), kOk, "-12"},
        ConversionCase{"NumericTrailingPlus", NumericOf("12+"), kOk, "12"},
        ConversionCase{"NumericBlankBeforeTrailingSign", NumericOf(" 12 - "), kOk, "-12"},
        ConversionCase{"NumericBlankAfterLeadingSign", NumericOf("- 12.5"), kOk, "-12.5"},
        ConversionCase{"NumericParentheses", NumericOf("(12)"), kOk, "-12"},
        ConversionCase{"NumericBlanksInParentheses", NumericOf("( 7 )"), kOk, "-7"},
        ConversionCase{"NotNumericTwoSigns", NumericOf("-12-"), kOk, "no"},
        ConversionCase{"NotNumericSignInParentheses", NumericOf("(-12)"), kOk, "no"},
        ConversionCase{"NotNumericEmptyParentheses", NumericOf("()"), kOk, "no"},
        ConversionCase{"NotNumericLoneSign", NumericOf(" - "), kOk, "no"},
        ConversionCase{"NotNumericPastADouble", NumericOf("1e400"), kOk, "no"},
        ConversionCase{"IntegerOfTrailingSign", [] { return std::to_string(platform::ToInteger(std::string_view("7-"))); }, kOk, "-7"},
        // Dates in the orders and the Spanish and English month names the runtime reads.
        ConversionCase{"DateMonthFirstWhenDayCannotBeAMonth", DateOf("12/25/2026"), kOk, "20261225"},
        ConversionCase{"DateYearDayMonth", DateOf("2024/13/01"), kOk, "20240113"},
        ConversionCase{"DateDayMonthStaysFirst", DateOf("05/04/2026"), kOk, "20260405"},
        ConversionCase{"DateNeitherOrder", DateOf("13/13/2026"), kOk, "no"},
        ConversionCase{"DateTimeOnly", DateOf("10:30", "yyyy/mm/dd hh:nn:ss"), kOk, "1899/12/30 10:30:00"},
        ConversionCase{"DateTimeOnlyWithSeconds", DateOf(" 23:59:59 ", "hh:nn:ss"), kOk, "23:59:59"},
        ConversionCase{"DateTimePastTheDay", DateOf("24:00"), kOk, "no"},
        ConversionCase{"DateSpanishMonth", DateOf("17 diciembre 2026"), kOk, "20261217"},
        ConversionCase{"DateSpanishAbbreviation", DateOf("17-dic-2026"), kOk, "20261217"},
        ConversionCase{"DateSpanishSetiembre", DateOf("1 setiembre 26"), kOk, "20260901"},
        ConversionCase{"DateEnglishMonthFirst", DateOf("Dec 17, 2026"), kOk, "20261217"},
        ConversionCase{"DateEnglishMonth", DateOf("17 DECEMBER 2026 08:15", "yyyymmdd hh:nn"), kOk, "20261217 08:15"},
        ConversionCase{"DateMonthNameWithoutYear", DateOf("17 ene"), kOk, ThisYear() + "0117"},
        ConversionCase{"DateUnknownMonthName", DateOf("17 brumario 2026"), kOk, "no"},
        ConversionCase{"DateMonthNameBadDay", DateOf("31 feb 2026"), kOk, "no"},
        // A serial past the date type's years is an overflow, never undefined behaviour.
        ConversionCase{"DateSerialPastTheYears", [] { return Variant::Date(1e300).ToString(); }, 6},
        ConversionCase{"DoubleAsDatePastTheYears", [] { return std::to_string(Variant(1e300).ToDate()); }, 6},
        ConversionCase{"FormatPastTheYears", [] { return platform::FormatDate(-1e300, "yyyy"); }, 6},
        ConversionCase{"FormatNotANumber", [] { return platform::FormatDate(std::nan(""), "yyyy"); }, 6},
        ConversionCase{"DateLastDay", [] { return platform::FormatDate(Variant(2958465.5).ToDate(), "yyyymmdd hh"); }, kOk, "99991231 12"},
        ConversionCase{"DateFirstDay", [] { return platform::FormatDate(-657434.0, "yyyymmdd"); }, kOk, "01000101"}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(Convert, NoLocaleDependence) {
  // Under this locale the C library reads and writes a decimal comma. The conversions must keep to
  // the point: "1.5" still rounds to 2, 2.25 prints with its point, and "3,75" is still refused
  // with 13.
  testsupport::ScopedLocale comma(testsupport::kCommaDecimalLocale);
  ASSERT_EQ(testsupport::DecimalPoint(), ",");  // else this test would prove nothing
  EXPECT_EQ(platform::ToInteger(std::string_view("1.5")), 2);
  EXPECT_EQ(Variant(2.25).ToString(), "2.25");
  EXPECT_DOUBLE_EQ(platform::Val("3.75"), 3.75);
  EXPECT_TRUE(platform::IsNumeric("3.75"));
  EXPECT_EQ(ErrorOf([] { platform::ToInteger(std::string_view("3,75")); }), 13);
}

TEST(Convert, VariantRules) {
  // Empty converts quietly, to "" as text and 0 as a number. Null does not: asking for its text
  // raises 94.
  EXPECT_EQ(Variant().ToString(), "");
  EXPECT_EQ(Variant().ToLong(), 0);
  // True is -1 as a number, not 1; in the other direction the text "1" counts as true.
  EXPECT_EQ(Variant(true).ToInteger(), -1);
  EXPECT_EQ(Variant("1").ToBool(), true);
  EXPECT_EQ(Variant(std::int16_t{5}).ToString(), "5");
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToString(); }), 94);
  EXPECT_EQ(ErrorOf([] { Variant("x").ToDouble(); }), 13);
  // A value that is no object gives 424 here, not the 13 of a failed number conversion.
  EXPECT_EQ(ErrorOf([] { Variant("x").ToObject(); }), 424);
  Variant array(std::vector<Variant>{Variant("a"), Variant(std::int16_t{2})});
  Variant copy = array;
  EXPECT_EQ(copy.ToArray().size(), 2u);
  // Arrays compare by their contents, so the copy equals its source.
  EXPECT_EQ(copy, array);
  EXPECT_EQ(Variant(std::vector<std::uint8_t>{1, 2, 3}).ToBytes().size(), 3u);
  // An array of Variants is not a byte array, even with a small number among its elements. ToBytes
  // refuses it with 13, and so does ToString.
  EXPECT_EQ(ErrorOf([&] { array.ToBytes(); }), 13);
  EXPECT_EQ(ErrorOf([&] { array.ToString(); }), 13);
  // Missing is a state apart from Empty; this difference is what lets a callee tell an argument
  // left out from one passed without a value.
  EXPECT_FALSE(Variant().IsMissing());
  EXPECT_TRUE(Variant::Missing().IsMissing());
}

}  // namespace
