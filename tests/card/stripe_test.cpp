// The magnetic-stripe reader: the number between the first two "^", the
// holder's name after the second, up to "?".
#include <filesystem>

#include <ostream>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "card_peers.h"
#include "common/error_item.h"
#include "initiator/argument.h"
#include "initiator/card_bm.h"
#include "platform/module.h"

namespace cardtest {
namespace {

struct Stripe {
  const char* name;
  std::string text;
  bool quitarCeros;
  bool result;
  std::int32_t error;  // the error item's number afterwards
  std::string tis, holder;
};
void PrintTo(const Stripe& c, std::ostream* out) { *out << c.name; }


class StripeRead : public ::testing::TestWithParam<Stripe> {
 protected:
  StripeRead() { platform::OverrideModuleFolder(folder_.Path()); }
  testsupport::TempFolder folder_;
};

TEST_P(StripeRead, CutsNumberAndHolderOutOfTheText) {
  const Stripe& c = GetParam();
  WriteIni(folder_.Path(), {{"QuitarCeros", c.quitarCeros ? "True" : "False"}});
  auto argument = std::make_shared<initiator::CArgument>();
  auto error = std::make_shared<common::CErrorItem>();
  error->SetNumber(99);
  error->SetSource("older error");
  platform::Variant argumentRef(argument), errorRef(error);
  initiator::CCardBM reader;
  EXPECT_EQ(reader.GetCardDataBM(c.text, argumentRef, errorRef), c.result);
  EXPECT_EQ(error->Number(), c.error);
  if (c.error == 0) {
    EXPECT_EQ(error->Source(), "");
  } else {
    // The platform's errors name the module, in the item as in the thread's list.
    EXPECT_EQ(error->Source(), "Initiator");
    EXPECT_EQ(error->Source(), LastListedSource());
  }
  EXPECT_EQ(argument->TIS(), c.tis);
  EXPECT_EQ(argument->TitularTarjeta(), c.holder);
  EXPECT_EQ(argument->Lector(), c.result ? "B" : "");
}

const std::string kSixtyFive(65, 'N');
const std::string kSeventyEnye = [] {
  std::string s;
  for (int i = 0; i < 70; ++i) s += "Ñ";
  return s;
}();
const std::string kSixtyOneEnye = kSeventyEnye.substr(0, 61 * 2);

INSTANTIATE_TEST_SUITE_P(
    Texts, StripeRead,
    ::testing::Values(
        Stripe{"Plain", "%B^0012345^SURNAME  GIVEN/NAME?;4902", false, true, 0, "0012345", "SURNAME GIVEN/NAME"},
        Stripe{"QuitarCeros", "%B^0012345^SURNAME  GIVEN/NAME?", true, true, 0, "12345", "SURNAME GIVEN/NAME"},
        Stripe{"QuitarCerosOnLetters", "%B^00A12^NAME?", true, false, 13, "", ""},
        // Card numbers run to eight digits and more: a 32-bit conversion.
        Stripe{"QuitarCerosEightDigits", "%B^0087654321^NAME?", true, true, 0, "87654321", "NAME"},
        Stripe{"QuitarCerosJustAbove16Bits", "%B^0032768^NAME?", true, true, 0, "32768", "NAME"},
        Stripe{"QuitarCerosLargest32Bit", "%B^2147483647^NAME?", true, true, 0, "2147483647", "NAME"},
        Stripe{"QuitarCerosPast32BitsOverflows", "%B^2147483648^NAME?", true, false, 6, "", ""},
        Stripe{"DeadKeySecondSeparator", "%B^0012345\xC3\x82NA  LOPEZ?", false, true, 0, "0012345", "ANA LOPEZ"},
        Stripe{"DeadKeyFirstSeparator", "%B\xC3\x8A" "0012345^NAME?", false, true, 0, "E0012345", "NAME"},
        Stripe{"SmallAccentedLetterIsNoDeadKey", "%B^0012345\xC3\xA2NA?", false, false, 0, "", ""},
        Stripe{"OneSeparator", "%B0012345^NAME?", false, false, 0, "", ""},
        Stripe{"NoSeparator", "%B0012345NAME?", false, false, 0, "", ""},
        Stripe{"NoQuestionMarkTakes61Characters", "%B^1^" + kSixtyFive, false, true, 0, "1", kSixtyFive.substr(0, 61)},
        Stripe{"NoQuestionMarkCountsCharactersNotBytes", "%B^1^" + kSeventyEnye, false, true, 0, "1", kSixtyOneEnye},
        Stripe{"LongHolderFieldUpToTheQuestionMark", "%B^1^" + kSixtyFive + "?", false, true, 0, "1", kSixtyFive},
        Stripe{"BlankPairsJoinedOnce", "%B^1^A    B   C?", false, true, 0, "1", "A  B  C"},
        Stripe{"QuestionMarkBeforeTheSecondSeparator", "%B?^0012345^NAME", false, false, 5, "0012345", ""},
        Stripe{"EmptyHolder", "%B^0012345^?", false, true, 0, "0012345", ""},
        Stripe{"BytesThatAreNotText", "%B^00\xFF" "12^NAME?", false, false, 0, "", ""},
        Stripe{"ControlCharacterInTheHolder", "%B^0012345^NA\x01ME?", false, false, 0, "", ""},
        Stripe{"ControlCharacterInTheNumber", "%B^00\t12345^NAME?", false, false, 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripeReadWithoutSettings, FailsWith32016) {
  testsupport::TempFolder folder;
  platform::OverrideModuleFolder(folder.Path());
  auto argument = std::make_shared<initiator::CArgument>();
  auto error = std::make_shared<common::CErrorItem>();
  platform::Variant argumentRef(argument), errorRef(error);
  initiator::CCardBM reader;
  EXPECT_FALSE(reader.GetCardDataBM("%B^0012345^NAME?", argumentRef, errorRef));
  EXPECT_EQ(error->Number(), 32016);
  EXPECT_EQ(error->Source(), "GetCardDataBM");
  EXPECT_EQ(argument->TIS(), "");
}

}  // namespace
}  // namespace cardtest
