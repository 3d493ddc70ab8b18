// The platform's cutting of UTF-8 text, its XML escaping and its ASCII case
// folding, which the INI reader, the modules' XML, the SOAP envelope and the
// test service all use.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/text.h"

namespace {

using platform::text::CutToChars;
using platform::text::EscapeXml;
using platform::text::Quotes;

// One row for CutToChars. The limit maxChars counts characters, not bytes, so kept may hold more
// bytes than the limit.
struct CutCase {
  std::string name;
  std::string text;
  std::size_t maxChars;
  std::string kept;
};

// Listings name the row, never its bytes.
void PrintTo(const CutCase& row, std::ostream* out) { *out << row.name; }

class Cutting : public testing::TestWithParam<CutCase> {};

TEST_P(Cutting, KeepsWholeCharactersUpToTheLimit) {
  EXPECT_EQ(CutToChars(GetParam().text, GetParam().maxChars), GetParam().kept);
}

// The text "añb" takes four bytes. A limit of 2 keeps three of them, "a" and both bytes of "ñ"; a
// limit of 1 keeps just "a" and leaves no half character behind. The literals are split before "b"
// because a hex escape takes in all the hex digits that follow, and "b" is one.
INSTANTIATE_TEST_SUITE_P(
    Text, Cutting,
    testing::Values(CutCase{"AsciiLonger", "abcdef", 3, "abc"}, CutCase{"AsciiExact", "abc", 3, "abc"},
                    CutCase{"AsciiShorter", "ab", 5, "ab"}, CutCase{"NothingKept", "abc", 0, ""},
                    CutCase{"Empty", "", 3, ""},
                    CutCase{"TwoByteLastKept", "a\xC3\xB1" "b", 2, "a\xC3\xB1"},
                    CutCase{"TwoByteJustPastTheLimit", "a\xC3\xB1" "b", 1, "a"},
                    CutCase{"ThreeBytePastTheLimit", "x\xE2\x82\xAC", 1, "x"},
                    CutCase{"FourByteFirstKept", "\xF0\x9F\x98\x80" "a", 1, "\xF0\x9F\x98\x80"},
                    CutCase{"MultiByteShorter", "\xC3\xB1\xC3\xB1", 3, "\xC3\xB1\xC3\xB1"}),
    [](const auto& info) { return info.param.name; });

// One value with both of its escaped forms. They differ just where the value holds a double quote.
struct EscapeCase {
  std::string name;
  std::string value;
  std::string asText;    // quotes kept
  std::string asQuoted;  // quotes escaped
};

void PrintTo(const EscapeCase& row, std::ostream* out) { *out << row.name; }

class Escaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, WritesOnlyTheMarkupCharactersAsReferences) {
  EXPECT_EQ(EscapeXml(GetParam().value), GetParam().asText);
  // The call above leaves the second argument out; expecting the same text from both pins
  // Quotes::Kept as the default.
  EXPECT_EQ(EscapeXml(GetParam().value, Quotes::Kept), GetParam().asText);
  EXPECT_EQ(EscapeXml(GetParam().value, Quotes::Escaped), GetParam().asQuoted);
}

// An existing reference is not recognised: "&amp;" becomes "&amp;amp;", so a value must be escaped
// exactly once. The apostrophe stays as it is even with Quotes::Escaped, so that form suits
// attributes in double quotes, not in single ones.
INSTANTIATE_TEST_SUITE_P(
    Text, Escaping,
    testing::Values(EscapeCase{"Ampersand", "a&b", "a&amp;b", "a&amp;b"},
                    EscapeCase{"LessThan", "a<b", "a&lt;b", "a&lt;b"},
                    EscapeCase{"GreaterThan", "a>b", "a&gt;b", "a&gt;b"},
                    EscapeCase{"DoubleQuote", "a\"b", "a\"b", "a&quot;b"},
                    EscapeCase{"ApostropheKept", "a'b", "a'b", "a'b"},
                    EscapeCase{"ControlsKept", "a\t\r\n\x01" "b", "a\t\r\n\x01" "b", "a\t\r\n\x01" "b"},
                    EscapeCase{"Utf8Kept", "\xC3\xB1" "&", "\xC3\xB1&amp;", "\xC3\xB1&amp;"},
                    EscapeCase{"ReferenceEscapedAgain", "&amp;", "&amp;amp;", "&amp;amp;"},
                    EscapeCase{"Empty", "", "", ""}),
    [](const auto& info) { return info.param.name; });

struct FoldCase {
  std::string name;
  std::string text;
  std::string folded;
};

void PrintTo(const FoldCase& row, std::ostream* out) { *out << row.name; }

class Folding : public testing::TestWithParam<FoldCase> {};

TEST_P(Folding, FollowsUnicodesSimpleCaseFolding) {
  // The full qualification is needed: inside this namespace plain FoldCase means the row type
  // above, not the function.
  EXPECT_EQ(platform::text::FoldCase(GetParam().text), GetParam().folded);
  EXPECT_TRUE(platform::text::EqualNoCase(GetParam().text, GetParam().folded));
}

// Simple folding maps one character to one character, so "ẞ" gives "ß" and not "ss", and the last
// "Σ" of a Greek word gives "σ" and not "ς". The dotted and dotless Turkish letters stay
// unchanged, which keeps them apart from "I" and "i". Bytes that are not valid UTF-8 pass through,
// and the letters around them still fold.
INSTANTIATE_TEST_SUITE_P(
    Text, Folding,
    testing::Values(FoldCase{"Ascii", "IDPrescripcion-9", "idprescripcion-9"},
                    FoldCase{"Latin1", "ÁREA ÑU Ü×Z", "área ñu ü×z"},
                    FoldCase{"LatinExtended", "ŁÓDŹ KARTA", "łódź karta"},
                    FoldCase{"Greek", "ΣΊΣΥΦΟΣ", "σίσυφοσ"},
                    FoldCase{"FinalSigmaFoldsToSigma", "ς", "σ"},
                    FoldCase{"Cyrillic", "ЖЁЛТЫЙ", "жёлтый"},
                    FoldCase{"CapitalSharpS", "ẞ", "ß"},
                    FoldCase{"OutsideTheBasicPlane", "𐐀", "𐐨"},
                    FoldCase{"DottedCapitalIHasNoSimpleFolding", "İ", "İ"},
                    FoldCase{"DotlessSmallIStays", "ı", "ı"},
                    FoldCase{"InvalidBytesKept", "A\xFF\xC3" "B", "a\xFF\xC3" "b"},
                    FoldCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

// Folding removes case and nothing else: an accent still counts, and a text that is merely the
// start of the other is not equal to it.
TEST(Text, EqualNoCaseComparesWholeTexts) {
  EXPECT_FALSE(platform::text::EqualNoCase("Índice", "Indice"));
  EXPECT_FALSE(platform::text::EqualNoCase("łódź", "łódźx"));
  EXPECT_FALSE(platform::text::EqualNoCase("I", "ı"));
  EXPECT_TRUE(platform::text::EqualNoCase("ÍNDICE", "índice"));
}

// The bytes C3 93 are "Ó". LowerAscii leaves them alone, where FoldCase would give "ó", so it does
// not suit names with accented letters.
TEST(Text, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(platform::text::LowerAscii("IDPrescripci\xC3\x93n-9"), "idprescripci\xC3\x93n-9");
  EXPECT_EQ(platform::text::UpperAscii("resultresp_\xC3\xB1"), "RESULTRESP_\xC3\xB1");
}

}  // namespace
