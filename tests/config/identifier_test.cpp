// The one identifier check that guards exchange file names and audit sections.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "interface/identifier.h"

namespace {

// Letters beyond ASCII are welcome when they are well-formed UTF-8, and so are a leading dash, "="
// and ";".
TEST(Identifier, AcceptsPlainTitles) {
  for (std::string id : {"20240001", "ITP0801010801user12345624010112", "MD__20240001", "a.b",
                         "receta_ñ", "日本", "-x", "a=b;c"})
    EXPECT_TRUE(dispensing::IsValidIdentifier(id)) << id;
}

TEST(Identifier, RefusesWhatCouldLeaveItsFolderOrSection) {
  // "\xff" can never occur in UTF-8 and "a\xc3" breaks off inside a character. The NEL literal is
  // split in two because a hex escape runs on over hex digits and would swallow the "b".
  for (std::string id : {"", ".", "..", "..\\x", "../x", "a/b", "/etc/passwd", "c:x", "a b", " a", "a ",
                         "a*", "a?", "a\"b", "a<b", "a>b", "a|b", "a[b", "a]b", "a\tb", "a\r\nb", "\x7f",
                         "a\xc2\x85" "b" /* NEL, a C1 control */, "\xff", "a\xc3", "\xc0\xae" /* overlong "." */,
                         "\xed\xa0\x80" /* a surrogate */})
    EXPECT_FALSE(dispensing::IsValidIdentifier(id)) << testing::PrintToString(id);
  // The length is given because a plain literal would end at the NUL and test only "a", which is
  // valid.
  EXPECT_FALSE(dispensing::IsValidIdentifier(std::string("a\0b", 3)));
}

struct IdentifierCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  std::string id;
  bool valid;
};

// Listings name the row, never its bytes.
void PrintTo(const IdentifierCase& row, std::ostream* out) { *out << row.name; }

class IdentifierTable : public testing::TestWithParam<IdentifierCase> {};

TEST_P(IdentifierTable, NamesAFileOrNot) { EXPECT_EQ(dispensing::IsValidIdentifier(GetParam().id), GetParam().valid); }

// Two dots anywhere name no file.
INSTANTIATE_TEST_SUITE_P(Fixups, IdentifierTable,
                         testing::Values(IdentifierCase{"DotsInside", "a..b", false},
                                         IdentifierCase{"DotsLeading", "..x", false},
                                         IdentifierCase{"DotsTrailing", "x..", false},
                                         IdentifierCase{"ThreeDots", "a...b", false},
                                         IdentifierCase{"SingleDotsApart", "a.b.c", true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
