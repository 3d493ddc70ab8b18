// The runtime's conversions, as tables of text -> result or error.
#include <gtest/gtest.h>

#include "platform/convert.h"
#include "platform/error.h"
#include "platform/variant.h"
#include "tests/support/error_of.h"
#include "tests/support/scoped_locale.h"

using platform::Variant;
using testsupport::ErrorOf;

namespace {

constexpr int kOk = 0;

TEST(Convert, IntegerConversions) {
  struct Case {
    const char* text;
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
    double val;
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
    const char* text;
    const char* formatted;  // "yyyymmdd", or nullptr when not a date
  } cases[] = {
      {"2024/03/07", "20240307"}, {"07/03/2024", "20240307"}, {"2024-03-07 10:20:30", "20240307"},
      {"29/02/2024", "20240229"}, {"29/02/2023", nullptr},     {"2024/13/01", nullptr},
      {"", nullptr},              {"hoy", nullptr},            {"07/03/24", "20240307"},
      {"2024/03/07 25:00", nullptr},
  };
  for (const auto& c : cases) {
    auto date = platform::ParseDate(c.text);
    ASSERT_EQ(date.has_value(), c.formatted != nullptr) << c.text;
    if (date) {
      EXPECT_EQ(platform::FormatDate(*date, "yyyymmdd"), c.formatted) << c.text;
    }
  }
  double date = *platform::MakeDate({2026, 12, 17, 9, 5, 7});
  EXPECT_EQ(platform::FormatDate(date, "yyyy/mm/dd hh:mm:ss "), "2026/12/17 09:05:07 ");
  EXPECT_EQ(platform::FormatDate(date, "yymmdd"), "261217");
  EXPECT_EQ(platform::FormatDate(date, "dd/mm/yyyy hh:nn:ss"), "17/12/2026 09:05:07");
  EXPECT_DOUBLE_EQ(*platform::MakeDate({1899, 12, 30}), 0.0);
  EXPECT_DOUBLE_EQ(*platform::MakeDate({2000, 1, 1}), 36526.0);
}

TEST(Convert, NoLocaleDependence) {
  testsupport::ScopedLocale comma(testsupport::kCommaDecimalLocale);
  ASSERT_EQ(testsupport::DecimalPoint(), ",");  // else this test would prove nothing
  EXPECT_EQ(platform::ToInteger(std::string_view("1.5")), 2);
  EXPECT_EQ(Variant(2.25).ToString(), "2.25");
  EXPECT_DOUBLE_EQ(platform::Val("3.75"), 3.75);
  EXPECT_TRUE(platform::IsNumeric("3.75"));
  EXPECT_EQ(ErrorOf([] { platform::ToInteger(std::string_view("3,75")); }), 13);
}

TEST(Convert, VariantRules) {
  EXPECT_EQ(Variant().ToString(), "");
  EXPECT_EQ(Variant().ToLong(), 0);
  EXPECT_EQ(Variant(true).ToInteger(), -1);
  EXPECT_EQ(Variant("1").ToBool(), true);
  EXPECT_EQ(Variant(std::int16_t{5}).ToString(), "5");
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToString(); }), 94);
  EXPECT_EQ(ErrorOf([] { Variant("x").ToDouble(); }), 13);
  EXPECT_EQ(ErrorOf([] { Variant("x").ToObject(); }), 424);
  Variant array(std::vector<Variant>{Variant("a"), Variant(std::int16_t{2})});
  Variant copy = array;
  EXPECT_EQ(copy.ToArray().size(), 2u);
  EXPECT_EQ(copy, array);
  EXPECT_EQ(Variant(std::vector<std::uint8_t>{1, 2, 3}).ToBytes().size(), 3u);
  EXPECT_EQ(ErrorOf([&] { array.ToBytes(); }), 13);
  EXPECT_EQ(ErrorOf([&] { array.ToString(); }), 13);
  EXPECT_FALSE(Variant().IsMissing());
  EXPECT_TRUE(Variant::Missing().IsMissing());
}

}  // namespace
