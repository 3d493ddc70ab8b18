#include <gtest/gtest.h>

#include <cctype>
#include <numeric>
#include <ostream>
#include <set>

#include "barcode_support.h"
#include "pdf/barcode/code128.h"
#include "platform/error.h"
#include "tests/support/test_names.h"

namespace barcode {
namespace {

using barcode_test::DecodeCode128;
using barcode_test::WidthsToModules;

// "SetB" and so on, for the names of table rows.
std::string SetName(Code128Set set) {
  switch (set) {
    case Code128Set::A: return "SetA";
    case Code128Set::B: return "SetB";
    case Code128Set::C: return "SetC";
  }
  return "Set" + std::to_string(static_cast<int>(set));
}

int Sum(std::string_view widths) {
  return std::accumulate(widths.begin(), widths.end(), 0, [](int s, char c) { return s + (c - '0'); });
}

TEST(Code128Table, PatternsAreElevenModulesWithEvenBarsAndAllDistinct) {
  std::set<std::string_view> seen;
  for (std::size_t value = 0; value < kCode128Patterns.size(); ++value) {
    std::string_view p = kCode128Patterns[value];
    SCOPED_TRACE(value);
    const bool stop = value == kCode128Stop;
    ASSERT_EQ(p.size(), stop ? 7u : 6u);
    EXPECT_EQ(Sum(p), stop ? 13 : 11);
    int bars = 0;
    for (std::size_t i = 0; i < p.size(); i += 2) bars += p[i] - '0';
    EXPECT_EQ(bars % 2, 0) << "bar modules of a symbol character are even";
    for (char c : p) EXPECT_TRUE(c >= '1' && c <= '4');
    EXPECT_TRUE(seen.insert(p).second);
  }
  EXPECT_EQ(kCode128Patterns[106], "2331112");
}

struct ValuesCase {
  std::string text;
  Code128Set set;
  std::vector<int> values;
};

struct DecodeCase {
  std::string text;
  Code128Set set;
};

class Code128ValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(Code128ValuesTest, GivesTheSymbolValues) {
  EXPECT_EQ(Code128Values(GetParam().text, GetParam().set), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Code128ValuesTest,
    ::testing::Values(
        // start, data, check = (seed + sum of value x position) mod 103, stop
        ValuesCase{"A1", Code128Set::B, {104, 33, 17, 68, 106}},
        ValuesCase{"", Code128Set::B, {104, 1, 106}},
        ValuesCase{"`~\x7f", Code128Set::B, {104, 64, 94, 95, (104 + 64 + 2 * 94 + 3 * 95) % 103, 106}},
        // Characters without a value in the set are left out, and do not count as positions.
        ValuesCase{"A\x01" "B", Code128Set::B, {104, 33, 34, (104 + 33 + 2 * 34) % 103, 106}},
        ValuesCase{"a\x01", Code128Set::A, {103, 65, (103 + 65) % 103, 106}},
        ValuesCase{"1234", Code128Set::C, {105, 12, 34, (105 + 12 + 68) % 103, 106}},
        // A last lone character goes out in code set B after a switch, as itself.
        ValuesCase{"12345", Code128Set::C, {105, 12, 34, 100, 21, (105 + 12 + 68 + 300 + 84) % 103, 106}},
        // Any other code set is code set B, start symbol included.
        ValuesCase{"A1", static_cast<Code128Set>(0), {104, 33, 17, 68, 106}},
        ValuesCase{"A1", static_cast<Code128Set>(7), {104, 33, 17, 68, 106}}),
    testsupport::NameBy<ValuesCase>([](const ValuesCase& c) { return SetName(c.set) + "_" + c.text; }));

// A readable test name from a payload: letters and digits kept, anything else "_".
std::string Readable(std::string_view text, Code128Set set) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return (name.empty() ? "Empty" : name) + "_Set" + std::to_string(static_cast<int>(set));
}

// Listings name the row by its payload, never by its bytes.
void PrintTo(const ValuesCase& row, std::ostream* out) { *out << Readable(row.text, row.set); }
void PrintTo(const DecodeCase& row, std::ostream* out) { *out << Readable(row.text, row.set); }

// In code set C whatever is not a pair of digits goes out in code set B, and
// two pairs or more bring code set C back.
INSTANTIATE_TEST_SUITE_P(
    Fixups, Code128ValuesTest,
    ::testing::Values(
        ValuesCase{"AB", Code128Set::C, {105, 100, 33, 34, (105 + 100 + 2 * 33 + 3 * 34) % 103, 106}},
        ValuesCase{"1A", Code128Set::C, {105, 100, 17, 33, (105 + 100 + 2 * 17 + 3 * 33) % 103, 106}},
        ValuesCase{"12AB3456",
                   Code128Set::C,
                   {105, 12, 100, 33, 34, 99, 34, 56,
                    (105 + 12 + 2 * 100 + 3 * 33 + 4 * 34 + 5 * 99 + 6 * 34 + 7 * 56) % 103, 106}},
        ValuesCase{"A12B", Code128Set::C, {105, 100, 33, 17, 18, 34, (105 + 100 + 66 + 51 + 72 + 170) % 103, 106}},
        // A character without a value in code set B costs no switch.
        ValuesCase{"12\x01" "34", Code128Set::C, {105, 12, 34, (105 + 12 + 68) % 103, 106}}),
    [](const auto& info) { return Readable(info.param.text, info.param.set); });

TEST(Code128, EmptyTextInCodeSetBIsStartCheckAndStop) {
  const std::string modules = Code128Modules("", Code128Set::B);
  EXPECT_EQ(modules, "211214" "222122" "2331112");
  EXPECT_EQ(modules.size(), 19u);
}

TEST(Code128, SheetTextsGiveSixDigitsPerSymbolPlusOne) {
  for (std::string text : {"T1234567890123", "P0001ABC", "O9", "BBBB123456789012"}) {
    const std::string modules = Code128Modules(text, Code128Set::B);
    EXPECT_EQ(modules.size(), 6 * (text.size() + 3) + 1) << text;
    EXPECT_EQ(modules.find_first_not_of("1234"), std::string::npos);
  }
}

TEST(Code128, WeightedValueAbove32767Overflows) {
  // "~" is value 94: 94 x 349 > 32767; a blank (value 0) never overflows.
  try {
    Code128Values(std::string(349, '~'));
    FAIL() << "no overflow";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 6);
  }
  EXPECT_NO_THROW(Code128Values(std::string(348, '~')));
  EXPECT_NO_THROW(Code128Values(std::string(2000, ' ')));
}

class Code128DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Code128DecodeTest, ZxingReadsTheText) {
  const std::string modules = Code128Modules(GetParam().text, GetParam().set);
  EXPECT_EQ(DecodeCode128(modules), GetParam().text);
}

std::string EveryPrintable() {
  std::string s;
  for (int c = 32; c < 127; ++c) s += static_cast<char>(c);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, Code128DecodeTest,
    ::testing::Values(DecodeCase{"BBBB123456789012", Code128Set::B},   // a TIS
                      DecodeCase{"T12345678901234567", Code128Set::B},  // regime letter and identifier
                      DecodeCase{"Receta-2024/0001 (x)", Code128Set::B},
                      DecodeCase{"MiXeD cAsE", Code128Set::B},
                      DecodeCase{EveryPrintable(), Code128Set::B},
                      DecodeCase{"CONTROL\tA\x1d" "B", Code128Set::A},
                      DecodeCase{"9876543210", Code128Set::C},
                      DecodeCase{"987654321", Code128Set::C},
                      DecodeCase{"7", Code128Set::C},
                      DecodeCase{"A1", static_cast<Code128Set>(0)}),
    testsupport::NameBy<DecodeCase>([](const DecodeCase& c) { return SetName(c.set) + "_" + c.text; }));

INSTANTIATE_TEST_SUITE_P(Fixups, Code128DecodeTest,
                         ::testing::Values(DecodeCase{"AB", Code128Set::C}, DecodeCase{"12AB3456", Code128Set::C},
                                           DecodeCase{"A1B2C3", Code128Set::C}, DecodeCase{"0042X7", Code128Set::C},
                                           DecodeCase{"T1234567890123", Code128Set::C}),
                         [](const auto& info) { return Readable(info.param.text, info.param.set); });

TEST(Code128, EqualsZintForTextWithLowerCaseLetters) {
  for (std::string text : {"Hello, world!", "abc-XYZ_~{}", "receta electronica", "a"}) {
    const barcode_test::ModuleRow ours = WidthsToModules(Code128Modules(text, Code128Set::B));
    const auto zint = barcode_test::ZintDump({"-b", "20"}, text, ours.size());
    ASSERT_EQ(zint.size(), 1u);
    EXPECT_EQ(zint[0], ours) << text;
  }
}

}  // namespace
}  // namespace barcode
