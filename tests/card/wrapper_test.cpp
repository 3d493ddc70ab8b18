// The PKCS#11 access class against SoftHSM2, seen through a recording module
// that passes every call on to it and can make one function fail: each path
// through a read must close what it opened, in order.
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "initiator/pkcs11_wrapper.h"

namespace cardtest {
namespace {

using Calls = std::vector<std::string>;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // setenv copies the value, but name_ keeps only the pointer, so the name must outlive the
  // object; the callers pass literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  // The variable is removed, not put back to an earlier value, so two objects for the same name
  // must not be nested.
  ~ScopedEnv() { ::unsetenv(name_); }
  // A copy would unset the variable when it died, while the first object still needs it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

// The order of the members matters. recording_ is built from the base class's folder_, file_ from
// recording_, and both variables are set before wrapper_ is given the recording module.
// Destruction runs the other way, so the variables outlast the wrapper.
class RecordedToken : public CardFolder {
 protected:
  // The Cryptoki functions called since the start, in order.
  Calls Recorded() const {
    Calls calls;
    std::istringstream lines(testsupport::ReadFile(recording_));
    // Each recorded line is a function name and its return value; the value is read only to step
    // over it.
    for (std::string name, rv; lines >> name >> rv;) calls.push_back(name);
    return calls;
  }

  const std::string recording_ = folder_ / "calls.txt";
  ScopedEnv real_{"VELMORA_RECORDED_MODULE", SoftHsm::Module()};
  ScopedEnv file_{"VELMORA_RECORDING_FILE", recording_};
  initiator::Wrapper wrapper_{VELMORA_RECORDING_MODULE};
};

// The three stretches most reads are made of. A test joins them with the calls special to its
// path, so that the expected list shows the exact order and any call too many or too few.
const Calls kOpened = {"C_Initialize", "C_GetSlotList", "C_OpenSession"};
const Calls kSearch = {"C_FindObjectsInit", "C_FindObjects", "C_FindObjectsFinal"};
const Calls kClosed = {"C_CloseSession", "C_Finalize"};

Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// rv with the bits of 0xFFFF8000 set, as the error code keeps it.
std::int32_t Code(std::uint32_t rv) { return static_cast<std::int32_t>(rv | 0xFFFF8000u); }

// One way through a public read: the function made to fail, and the code, calls and length that
// must come of it. length stays 0 unless a row gives it, so rows for failed reads leave it out.
struct FailurePath {
  const char* name;
  std::string fail;  // VELMORA_RECORDING_FAIL: "<function>:<rv>[:<slots reported>]"
  std::int32_t code;
  Calls calls;
  std::int16_t length = 0;
};
void PrintTo(const FailurePath& c, std::ostream* out) { *out << c.name; }

class PublicRead : public RecordedToken, public ::testing::WithParamInterface<FailurePath> {};

TEST_P(PublicRead, ClosesWhatItOpenedOnEveryPath) {
  token_.WriteObject("VURN-PUB", "ABCDEF01234567");
  // The failure is set after the fixture has built wrapper_, but before the first call through it.
  ScopedEnv fail("VELMORA_RECORDING_FAIL", GetParam().fail);
  std::string buffer(80, ' ');
  EXPECT_EQ(wrapper_.getPublicObject(0, "VURN-PUB", buffer), GetParam().length);
  EXPECT_EQ(wrapper_.getErrorCode(), GetParam().code);
  EXPECT_EQ(Recorded(), GetParam().calls);
  // The test is on the length and not on the code, because a failing C_FindObjectsFinal leaves an
  // error code and still delivers the 14 bytes.
  if (GetParam().length == 0) {
    EXPECT_EQ(buffer, std::string(80, ' '));
  }
}

// Cleanup follows what succeeded: a failed C_Initialize is not finalised, a failed C_OpenSession
// is finalised but not closed, a failed C_FindObjectsInit has no C_FindObjectsFinal. Module errors
// come out negative, 0x6 as 0xFFFF8006 = -32762, and so can't be mistaken for the wrapper's own 4,
// 5 and 6. An empty slot list gives 4 even when the call also failed with 0x30.
INSTANTIATE_TEST_SUITE_P(
    Paths, PublicRead,
    ::testing::Values(
        FailurePath{"Read", "", 0, Join({kOpened, kSearch, {"C_GetAttributeValue"}, kClosed}), 14},
        FailurePath{"InitializeFails", "C_Initialize:0x6", Code(0x6), {"C_Initialize"}},
        FailurePath{"SlotListFails", "C_GetSlotList:0x30", Code(0x30), {"C_Initialize", "C_GetSlotList", "C_Finalize"}},
        FailurePath{"SlotListFailsWithNoSlot", "C_GetSlotList:0x30:0", 4,
                    {"C_Initialize", "C_GetSlotList", "C_Finalize"}},
        FailurePath{"NoSlotWithAToken", "C_GetSlotList:0:0", 4, {"C_Initialize", "C_GetSlotList", "C_Finalize"}},
        FailurePath{"OpenSessionFails", "C_OpenSession:0xB3", Code(0xB3), Join({kOpened, {"C_Finalize"}})},
        // No handle found: code 6, whatever the search's rv was.
        FailurePath{"FindInitFails", "C_FindObjectsInit:0x5", 6, Join({kOpened, {"C_FindObjectsInit"}, kClosed})},
        FailurePath{"FindFails", "C_FindObjects:0x5", 6, Join({kOpened, kSearch, kClosed})},
        FailurePath{"FindFinalFailsAfterTheObjectWasFound", "C_FindObjectsFinal:0x5", Code(0x5),
                    Join({kOpened, kSearch, {"C_GetAttributeValue"}, kClosed}), 14},
        FailurePath{"AttributeReadFails", "C_GetAttributeValue:0x150", Code(0x150),
                    Join({kOpened, kSearch, {"C_GetAttributeValue"}, kClosed})},
        FailurePath{"CloseFailsUnheeded", "C_CloseSession:0xB3", 0,
                    Join({kOpened, kSearch, {"C_GetAttributeValue"}, kClosed}), 14}),
    [](const auto& info) { return std::string(info.param.name); });

// With no handle found the attribute read is skipped, but the search is still ended before the
// session is closed.
TEST_F(RecordedToken, WithoutTheObjectTheSessionIsClosedAndTheModuleFinalised) {
  std::string buffer(80, ' ');
  EXPECT_EQ(wrapper_.getPublicObject(0, "VURN-PUB", buffer), 0);
  EXPECT_EQ(wrapper_.getErrorCode(), 6);
  EXPECT_EQ(Recorded(), Join({kOpened, kSearch, kClosed}));
}

TEST_F(RecordedToken, APrivateObjectIsReadOnlyBehindThePin) {
  token_.WriteObject("VURN-PRIV", "SECRET0098765", true);
  std::string buffer(80, ' ');
  // Without logging in the object is not there to find.
  EXPECT_EQ(wrapper_.getPublicObject(0, "VURN-PRIV", buffer), 0);
  EXPECT_EQ(wrapper_.getErrorCode(), 6);

  // Starts the recording afresh; otherwise the calls of the failed public read would stand in
  // front of those compared below.
  std::remove(recording_.c_str());
  EXPECT_EQ(wrapper_.getPrivateObject(0, "VURN-PRIV", "123456", buffer), 13);
  EXPECT_EQ(wrapper_.getErrorCode(), 0);
  EXPECT_EQ(buffer, "SECRET0098765" + std::string(68, '\0'));
  // The login comes before the search, since the object can't be found without it, and the logout
  // before the session is closed.
  EXPECT_EQ(Recorded(), Join({kOpened, {"C_Login"}, kSearch, {"C_GetAttributeValue", "C_Logout"}, kClosed}));
}

// C_Logout pairs with a successful C_Login only, so here it is missing while session and module
// are still closed. 0xA0 becomes 0xFFFF80A0 = -32608.
TEST_F(RecordedToken, AWrongPinReadsNothingAndLogsNothingOut) {
  token_.WriteObject("VURN-PRIV", "SECRET0098765", true);
  std::string buffer(80, ' ');
  EXPECT_EQ(wrapper_.getPrivateObject(0, "VURN-PRIV", "999999", buffer), 0);
  EXPECT_EQ(wrapper_.getErrorCode(), Code(0xA0));  // CKR_PIN_INCORRECT
  EXPECT_EQ(buffer, std::string(80, ' '));
  EXPECT_EQ(Recorded(), Join({kOpened, {"C_Login"}, kClosed}));
}

// Here the buffer shrinks to the 16 characters returned, whereas the object reads pad theirs with
// NULs to 81. No search is needed: the number comes from the token information.
TEST_F(RecordedToken, TheSerialNumberIsTheTokensSixteenCharacters) {
  std::string buffer(80, ' ');
  EXPECT_EQ(wrapper_.getSerialNumber(0, buffer), 16);
  EXPECT_EQ(wrapper_.getErrorCode(), 0);
  EXPECT_EQ(buffer, token_.SerialNumber());
  EXPECT_EQ(buffer.size(), 16u);
  EXPECT_EQ(Recorded(), Join({kOpened, {"C_GetTokenInfo"}, kClosed}));
}

// The same calls as in the successful read: the failure changes the result, not the cleanup.
TEST_F(RecordedToken, ASerialNumberThatCannotBeReadClosesTheSessionToo) {
  ScopedEnv fail("VELMORA_RECORDING_FAIL", "C_GetTokenInfo:0x30");
  std::string buffer(80, ' ');
  EXPECT_EQ(wrapper_.getSerialNumber(0, buffer), 0);
  EXPECT_EQ(wrapper_.getErrorCode(), Code(0x30));
  EXPECT_EQ(buffer, std::string(80, ' '));
  EXPECT_EQ(Recorded(), Join({kOpened, {"C_GetTokenInfo"}, kClosed}));
}

// The card read itself, through the recording module: a failed token read
// still closes the session and finalises the module before the store wait.
TEST_F(RecordedToken, ACardReadWhoseTokenReadFailsLeavesTheModuleFinalised) {
  // ReadCard takes its module from the settings and not from wrapper_, so the recording module
  // must be named there too.
  keys_["ModuloPKCS11"] = VELMORA_RECORDING_MODULE;
  keys_["InsercionTarjetaTimeOut"] = "0";
  SetKeys(keys_);
  token_.WriteObject("VURN-PUB", "ABCDEF01234567");
  ScopedEnv fail("VELMORA_RECORDING_FAIL", "C_GetAttributeValue:0x150");
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  // The number is that of the store wait; the token's 0x150 doesn't reach the caller. The
  // recording below shows a single round of calls, so the token is not tried again.
  EXPECT_EQ(read.error->Number(), 32018);
  EXPECT_EQ(Recorded(), Join({kOpened, kSearch, {"C_GetAttributeValue"}, kClosed}));
}

}  // namespace
}  // namespace cardtest
