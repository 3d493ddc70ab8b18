// The card's public data object read through a real PKCS#11 module (SoftHSM2).
#include <filesystem>

#include <ostream>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "initiator/pkcs11_wrapper.h"

namespace cardtest {
namespace {

// Base of the two errors the unusable modules below give: kBase when the library can't be loaded,
// kBase + 1 when it loads but lacks a needed function.
constexpr std::int32_t kBase = platform::kAutomationErrorBase;

class TokenRead : public CardFolder {};

// The value's 14 bytes are returned as the length, and the buffer is replaced by the value and 67
// NULs: 81 characters, one more than the 80 passed in. A caller must cut the buffer by the
// returned length and not trust its old size.
TEST_F(TokenRead, WrapperReadsThePublicObjectIntoTheBuffer) {
  token_.WriteObject("VURN-PUB", "ABCDEF01234567");
  initiator::Wrapper wrapper(SoftHsm::Module());
  std::string buffer(80, ' ');
  EXPECT_EQ(wrapper.getPublicObject(0, "VURN-PUB", buffer), 14);
  EXPECT_EQ(wrapper.getErrorCode(), 0);
  EXPECT_EQ(buffer, "ABCDEF01234567" + std::string(67, '\0'));
}

// A read that finds nothing leaves the caller's buffer as it was, blanks included, so only the
// returned 0 and the error code tell failure from success.
TEST_F(TokenRead, WrapperWithoutTheObjectYieldsNothingWithCode6) {
  token_.WriteObject("OTHER", "ABCDEF01234567");
  initiator::Wrapper wrapper(SoftHsm::Module());
  std::string buffer(80, ' ');
  EXPECT_EQ(wrapper.getPublicObject(0, "VURN-PUB", buffer), 0);
  EXPECT_EQ(wrapper.getErrorCode(), 6);
  EXPECT_EQ(buffer, std::string(80, ' '));
  // A slot index past the token slots: code 5, the module finalised again.
  EXPECT_EQ(wrapper.getPublicObject(7, "VURN-PUB", buffer), 0);
  EXPECT_EQ(wrapper.getErrorCode(), 5);
  // Both reads went through one wrapper and count one load: the library stays loaded between
  // calls, although each call initialises and finalises it.
  EXPECT_EQ(wrapper.Caller().Loads(), 1);
}

// The first six characters of the object are dropped and the rest is the number, as text:
// "ABCDEF0012345678" gives "0012345678" with its leading zeros. Lector "C" goes with a number read
// from the token; the failing reads below leave it empty. The token read gives no holder name.
TEST_F(TokenRead, CardReadTakesTheNumberFromTheToken) {
  token_.WriteObject("VURN-PUB", "ABCDEF0012345678");
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.argument->TIS(), "0012345678");
  EXPECT_EQ(read.argument->Lector(), "C");
  EXPECT_EQ(read.argument->TitularTarjeta(), "");
  EXPECT_EQ(read.error->Number(), 0);
  EXPECT_EQ(read.error->Description(), "");
}

// A value that yields no plain card number sends the read on to the store
// (which, with a wait of 0, times out at once).
struct ShortValue {
  const char* name;
  std::string value;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the bytes of
// the struct.
void PrintTo(const ShortValue& c, std::ostream* out) { *out << c.name; }


class TokenWithoutNumber : public TokenRead, public ::testing::WithParamInterface<ShortValue> {};

// The token's value is dropped without an error of its own; what the caller sees is 32018, from
// the store wait that ran out.
TEST_P(TokenWithoutNumber, GoesOnToTheStore) {
  token_.WriteObject("VURN-PUB", GetParam().value);
  keys_["InsercionTarjetaTimeOut"] = "0";
  SetKeys(keys_);
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  EXPECT_EQ(read.error->Number(), 32018);
  EXPECT_EQ(read.argument->TIS(), "");
  EXPECT_EQ(read.argument->Lector(), "");
}

// Six bytes are all prefix and one byte is less than the prefix, so nothing is left for a number.
// The other two have enough characters but one that is not allowed. The last literal is split
// because \x81 would otherwise take the following digits into the escape.
INSTANTIATE_TEST_SUITE_P(Values, TokenWithoutNumber,
                         ::testing::Values(ShortValue{"SixBytes", "ABCDEF"}, ShortValue{"OneByte", "A"},
                                           ShortValue{"ControlCharacter", "ABCDEF001\n2345"},
                                           ShortValue{"UndefinedCodePageByte", "ABCDEF001\x81" "2345"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The shortest value that still gives a number: 7 - 6 = 1 character.
TEST_F(TokenRead, SevenBytesGiveOneCharacter) {
  token_.WriteObject("VURN-PUB", "ABCDEF7");
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.argument->TIS(), "7");
}

struct BadModule {
  const char* name;
  std::string path;
  std::int32_t number;
  const char* description;
};
void PrintTo(const BadModule& c, std::ostream* out) { *out << c.name; }


class UnusableModule : public TokenRead, public ::testing::WithParamInterface<BadModule> {};

// Unlike a value without a number, a module that can't be used ends the read here: the load or
// lookup error is reported as it stands and no 32018 from the store replaces it.
TEST_P(UnusableModule, FailsTheReadAtOnceWithTheCallersError) {
  keys_["ModuloPKCS11"] = GetParam().path;
  SetKeys(keys_);
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  EXPECT_EQ(read.error->Number(), GetParam().number);
  EXPECT_EQ(read.error->Description(), GetParam().description);
  EXPECT_EQ(read.error->Source(), "cCallFunc2.CallFunc");
  EXPECT_EQ(read.error->HelpContext(), "0");
  EXPECT_EQ(read.argument->TIS(), "");
  EXPECT_EQ(read.argument->Lector(), "");
}

// A bare file name is refused with the same error as a path that doesn't exist. The third module
// does load, so it gets as far as the function lookup and gives the next number.
INSTANTIATE_TEST_SUITE_P(
    Modules, UnusableModule,
    ::testing::Values(BadModule{"Missing", "/nonexistent/libnone.so", kBase, "DLL failed load"},
                      BadModule{"BareName", "libsofthsm2.so", kBase, "DLL failed load"},
                      BadModule{"LacksAFunction", VELMORA_FAKE_MODULE, kBase + 1, "Function not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without Interface.ini the default module, the p11-kit proxy, still reaches
// the SoftHSM2 token registered with p11-kit.
TEST_F(TokenRead, WithoutSettingsTheSystemsProxyModuleReadsTheToken) {
  std::filesystem::remove(folder_ / "Interface.ini");
  token_.WriteObject("VURN-PUB", "ABCDEF0099");
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.argument->TIS(), "0099");
}

// The missing settings file is reported only once the token has given no number; with the object
// present, the test above succeeds without the file. The token here is left without an object on
// purpose.
TEST_F(TokenRead, WithoutSettingsAndWithoutTheObjectTheReadFailsWith32016) {
  std::filesystem::remove(folder_ / "Interface.ini");
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  EXPECT_EQ(read.error->Number(), 32016);
  EXPECT_EQ(read.error->Description(), "No se ha encontrado el archivo de inicialización");
  EXPECT_EQ(read.error->Source(), "GetCardData");
}

}  // namespace
}  // namespace cardtest
