// The card readers as a caller reaches them: created by ProgID from the
// staged Initiator module and called by name, with the module's own log.
#include <gtest/gtest.h>

#include <filesystem>

#include "card_peers.h"
#include "platform/automation.h"
#include "platform/pump_bridge.h"
#include "temp_app.h"

namespace cardtest {
namespace {

class CardByName : public ::testing::Test {
 protected:
  CardByName() {
    // The message log is only set up once a CInitiator has been made on the thread.
    initiator_ = platform::CreateObject("Initiator.CInitiator");
    argument_ = platform::CreateObject("Initiator.CArgument");
    error_ = platform::CreateObject("Initiator.CErrorItem");
  }
  void SetKeys(const Keys& keys) { WriteIni(app_.Path(), keys); }
  std::string Log() const { return testsupport::ReadFile(app_ / "Initiator.log"); }

  testsupport::TempApp app_;
  SoftHsm token_;
  platform::ObjectRef initiator_, argument_, error_;
};

TEST_F(CardByName, ReadsTheTokenAndKeepsTheNumberOutOfTheLog) {
  token_.WriteObject("VURN-PUB", "ABCDEF0012345678");
  Keys keys = CardKeys(app_ / "store", SoftHsm::Module());
  keys["QuitarCeros"] = "True";
  SetKeys(keys);
  platform::ObjectRef card = platform::CreateObject("Initiator.CCard");
  EXPECT_TRUE(card->Call("GetCardData", argument_, error_).ToBool());
  EXPECT_EQ(argument_->Get("TIS").ToString(), "0012345678");
  EXPECT_EQ(argument_->Get("Lector").ToString(), "C");

  // A stripe whose number is not one fails, and its line names no card data.
  platform::ObjectRef stripe = platform::CreateObject("Initiator.CCardBM");
  EXPECT_FALSE(stripe->Call("GetCardDataBM", "%B^00A99^JOSE  NUNEZ?", argument_, error_).ToBool());
  EXPECT_EQ(error_->Get("Number").ToLong(), 13);
  EXPECT_EQ(argument_->Get("TIS").ToString(), "0012345678");

  const std::string log = Log();
  EXPECT_NE(log.find("CCardBM.GetCardDataBM:(13)"), std::string::npos) << log;
  EXPECT_EQ(log.find("0012345678"), std::string::npos);
  EXPECT_EQ(log.find("00A99"), std::string::npos);
  EXPECT_EQ(log.find("NUNEZ"), std::string::npos);
  EXPECT_EQ(testsupport::ModeOf(app_ / "Initiator.log") & 077, 0u);
}

TEST_F(CardByName, AModuleThatCannotBeLoadedReachesTheCallersErrorItem) {
  SetKeys(CardKeys(app_ / "store", app_ / "missing/module.so"));
  platform::ObjectRef card = platform::CreateObject("Initiator.CCard");
  EXPECT_FALSE(card->Call("GetCardData", argument_, error_).ToBool());
  EXPECT_EQ(error_->Get("Number").ToLong(), platform::kAutomationErrorBase);
  EXPECT_EQ(error_->Get("Description").ToString(), "DLL failed load");
  EXPECT_EQ(error_->Get("Source").ToString(), "cCallFunc2.CallFunc");
  EXPECT_NE(Log().find("CCard.GetCardData:(" + std::to_string(platform::kAutomationErrorBase) + ")DLL failed load"),
            std::string::npos);
}

TEST_F(CardByName, TheHostsMessagePumpRunsInsideTheModuleDuringTheWait) {
  Keys keys = CardKeys(app_ / "store", SoftHsm::Module());
  keys["InsercionTarjetaTimeOut"] = "60";
  SetKeys(keys);
  std::filesystem::create_directories(app_ / "store");
  CertificateMaker maker;
  const std::string certificate = maker.Make("/C=ES/CN=HOLDER -TIS 0012345", "Velmora Tarjeta CA");
  // The card's certificate comes from the host's eleventh pass: the read that
  // takes it has run the host's pump inside the module all along.
  int passes = 0;
  ASSERT_TRUE(platform::InstallModuleMessagePump("Initiator.CCard", [&] {
    if (++passes == 11) std::filesystem::copy_file(certificate, app_ / "store/card.pem");
  }));
  platform::ObjectRef card = platform::CreateObject("Initiator.CCard");
  EXPECT_TRUE(card->Call("GetCardData", argument_, error_).ToBool());
  EXPECT_EQ(argument_->Get("TIS").ToString(), "0012345");
  EXPECT_GE(passes, 11);

  // Without it, a wait that runs out makes no pass of the host's.
  ASSERT_TRUE(platform::InstallModuleMessagePump("Initiator.CCard", {}));
  keys["InsercionTarjetaTimeOut"] = "1";
  SetKeys(keys);
  const int before = passes;
  EXPECT_FALSE(card->Call("GetCardData", argument_, error_).ToBool());
  EXPECT_EQ(error_->Get("Number").ToLong(), 32018);
  EXPECT_EQ(passes, before);
  EXPECT_FALSE(platform::InstallModuleMessagePump("Initiator.CUnknown", [] {}));
}

}  // namespace
}  // namespace cardtest
