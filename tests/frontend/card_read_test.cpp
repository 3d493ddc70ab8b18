// The card read of the main window through the real Initiator module:
// SoftHSM2 as the card's token, certificates made by openssl as the card's
// certificate, the window's own event loop pumped by the module's wait.
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "frontend/label_button.h"
#include "frontend/library_call.h"
#include "frontend/main_window.h"
#include "frontend_fixture.h"
#include "platform/error.h"

namespace dorvale::testing {
namespace {

// Clicks the card picture, or hands over a stripe text directly, and checks what the read leaves
// in the window: the patient boxes, the reader letter, the busy bar and the message boxes. A click
// first asks the question below, and only a positive answer starts the read; a successful read
// ends by opening the list window. The fixture replaces that opener with one that counts its calls
// and notes the TIS at that moment. Most tests also check that the objects used by the read have
// been released, whether it succeeded or failed.
const QString kQuestion =
    "Si quiere recuperar los datos del paciente, inserte la tarjeta en el lector y pulse 'Aceptar'";

class Window : public MainWindow {
 public:
  using MainWindow::LeerTarjetaBM;
  using MainWindow::objectsOfLastRead_;

  // Requires three entries before looking at them, so a read that recorded no objects cannot pass
  // as one that released them all. The entries are weak references, so expired means that nobody
  // owns the object any longer.
  bool AllObjectsReleased() const {
    if (objectsOfLastRead_.size() != 3) return false;
    for (const auto& object : objectsOfLastRead_)
      if (!object.expired()) return false;
    return true;
  }
};

class CardReadTest : public FrontendTest {
 protected:
  void SetUp() override {
    // The opener is shared by all main windows, so the earlier one is kept for TearDown.
    previousOpener_ = MainWindow::SetListWindowOpener([this](MainWindow& owner) {
      ++listWindowsOpened;
      // Copied at the moment of the call, which proves that the TIS box is filled before the list
      // is asked for.
      tisWhenListOpened = owner.txtTIS()->text();
    });
    window.show();
  }
  // The installed opener captures this fixture and must be gone before the fixture is destroyed.
  void TearDown() override { MainWindow::SetListWindowOpener(previousOpener_); }

  void ClickCard() { QTest::mouseClick(window.imgTarjeta(), Qt::LeftButton); }

  int listWindowsOpened = 0;
  QString tisWhenListOpened;
  Window window;

 private:
  MainWindow::ListWindowOpener previousOpener_;
};

TEST_F(CardReadTest, TokenCardFillsTisAndReaderThenAsksForTheList) {
  env.Token().WriteCard("1234567890123456");
  ClickCard();
  ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().back().toStdString();
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Question);
  EXPECT_EQ(boxes.Boxes()[0].text, kQuestion);
  EXPECT_EQ(window.txtTIS()->text(), "1234567890123456");
  EXPECT_EQ(window.strLector, "C");
  EXPECT_EQ(listWindowsOpened, 1);
  EXPECT_EQ(tisWhenListOpened, "1234567890123456");
  // A token gives no holder name: the list still opens, the recipe stays shut.
  EXPECT_TRUE(window.txtNombre()->text().isEmpty());
  EXPECT_FALSE(window.fraReceta()->isEnabled());
  EXPECT_TRUE(window.AllObjectsReleased());
  EXPECT_TRUE(window.prgBusy()->isHidden());
}

TEST_F(CardReadTest, CancelledQuestionReadsNothing) {
  env.Token().WriteCard("1234567890123456");
  boxes.Answer(false);
  ClickCard();
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_TRUE(window.txtTIS()->text().isEmpty());
  EXPECT_EQ(listWindowsOpened, 0);
  // Empty rather than released: after a refusal the read never gets as far as recording its
  // objects, so AllObjectsReleased would be false here.
  EXPECT_TRUE(window.objectsOfLastRead_.empty());
}

// While the read waits for the card's certificate, the module pumps our
// event loop: the busy bar moves, yet every command of the window is inert.
TEST_F(CardReadTest, CertificateArrivingDuringTheWaitFillsThePatientWhileCommandsAreInert) {
  env.SetInterfaceSetting("Tarjeta", "InsercionTarjetaTimeOut", "120");  // the card comes long before
  const std::string certificate = env.MakeCardCertificate("GARCIA LOPEZ MARIA", "1234567890123456");
  const std::string store = env.CertificateStore();

  int busySamples = 0, maxBusyValue = -1;
  bool closeRefused = false, readerLocked = false, commandsTried = false, dropped = false;
  // Every command tried during the read: none may run.
  auto tryEveryCommand = [&] {
    QTest::mouseClick(window.imgTarjeta2(), Qt::LeftButton);
    QTest::mouseClick(window.imgTarjeta(), Qt::LeftButton);
    QTest::mouseClick(window.lblSalir(), Qt::LeftButton);
    QTest::mouseClick(window.imgSalir(), Qt::LeftButton);
    // A close event starts out accepted, so finding it not accepted shows that the window itself
    // refused to close.
    QCloseEvent close;
    QApplication::sendEvent(&window, &close);
    closeRefused = !close.isAccepted() && window.isVisible();
    commandsTried = true;
  };
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    // The timer can also fire outside the library call, and such samples would say nothing about
    // the wait.
    if (!LibraryCallScope::Active()) return;
    if (window.prgBusy()->isVisible() && window.tmrProgress()->isActive()) ++busySamples;
    maxBusyValue = std::max(maxBusyValue, window.prgBusy()->value());
    readerLocked = window.txtNombre()->isReadOnly() && window.txtTIS()->isReadOnly();
    // The commands are tried on one sample and the card arrives on a later one, so they are tried
    // while the read is still waiting. The card is held back until more than five busy samples and
    // a bar value of 10 have been seen, which the expectations after the read rely on.
    if (!commandsTried) {
      tryEveryCommand();
    } else if (!dropped && busySamples > 5 && maxBusyValue >= 10) {
      // The card arrives once everything the test watches has been seen.
      std::filesystem::copy_file(certificate, store + "/card.pem");
      dropped = true;
    }
  });
  sampler.start(50);

  // Returns only when the read is over. The sampler started before it can fire meanwhile only
  // because the module's wait runs the event loop; without that, no card would arrive and the read
  // would time out.
  ClickCard();
  sampler.stop();

  ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Texts().back().toStdString();
  EXPECT_EQ(window.txtNombre()->text(), "GARCIA LOPEZ MARIA -TIS 1234567890123456");
  EXPECT_EQ(window.txtTIS()->text(), "1234567890123456");
  EXPECT_EQ(window.strLector, "C");
  EXPECT_TRUE(window.fraReceta()->isEnabled());
  EXPECT_TRUE(window.fraMonitorSalida()->isEnabled());
  EXPECT_EQ(listWindowsOpened, 1);
  EXPECT_GT(busySamples, 5);
  EXPECT_GE(maxBusyValue, 10);  // the 400 ms timer ran during the wait
  EXPECT_TRUE(readerLocked);
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(window.prgBusy()->isHidden());
  EXPECT_FALSE(window.tmrProgress()->isActive());
  EXPECT_FALSE(window.txtNombre()->isReadOnly());
  EXPECT_FALSE(LibraryCallScope::Active());
  EXPECT_TRUE(window.AllObjectsReleased());
  // The read is expected to leave no card certificate behind in the store.
  EXPECT_FALSE(std::filesystem::exists(store + "/card.pem"));
}

TEST_F(CardReadTest, FailedReadShowsTheModulesErrorAndKeepsThePatient) {
  // No card is supplied, so the short limit ends the wait quickly. The first box is the question
  // and the second the error.
  env.SetInterfaceSetting("Tarjeta", "InsercionTarjetaTimeOut", "1");
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  window.strLector = "B";
  ClickCard();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].kind, msg::Kind::Critical);
  EXPECT_EQ(boxes.Boxes()[1].text, "32018 Se ha excedido el tiempo máximo de espera para leer los datos de la tarjeta");
  EXPECT_EQ(window.txtNombre()->text(), "XX");
  EXPECT_EQ(window.txtTIS()->text(), "10");
  // The patient boxes keep their earlier values, but the reader letter left by the previous read
  // is cleared.
  EXPECT_TRUE(window.strLector.isEmpty());
  EXPECT_EQ(listWindowsOpened, 0);
  EXPECT_TRUE(window.prgBusy()->isHidden());
  EXPECT_FALSE(window.txtTIS()->isReadOnly());
  EXPECT_TRUE(window.AllObjectsReleased());
}

TEST_F(CardReadTest, CardModuleThatCannotBeLoadedReachesTheErrorBox) {
  env.SetInterfaceSetting("Tarjeta", "ModuloPKCS11", env.AppFile("no-such-card-module.so"));
  ClickCard();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text,
            QString::number(long{platform::kAutomationErrorBase}) + " DLL failed load");
  EXPECT_EQ(listWindowsOpened, 0);
  EXPECT_TRUE(window.AllObjectsReleased());
}

TEST_F(CardReadTest, LibraryThatCannotBeCreatedShowsThePlatformError) {
  // Asserted because with the module still registered the read would start and the test would
  // check another failure.
  ASSERT_TRUE(env.App().Register("Initiator.so", /*unregister=*/true));
  ClickCard();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].kind, msg::Kind::Critical);
  EXPECT_EQ(boxes.Boxes()[1].text, "429 " + QString::fromStdString(platform::ErrorText(429)));
  EXPECT_TRUE(window.prgBusy()->isHidden());
  EXPECT_EQ(listWindowsOpened, 0);
}

struct StripeCase {
  const char* label;
  const char* stripe;
  bool read;
  const char* tis;
  const char* holder;
};

// CardReadTest is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class StripeReadTest : public CardReadTest, public ::testing::WithParamInterface<StripeCase> {};

TEST_P(StripeReadTest, FillsThePatientOrReportsNothing) {
  const StripeCase& c = GetParam();
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  EXPECT_EQ(window.LeerTarjetaBM(QString::fromUtf8(c.stripe)), c.read);
  // The stripe read asks no question and stays silent on failure as well; only its return value
  // tells the caller.
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(window.txtTIS()->text().toStdString(), c.tis);
  EXPECT_EQ(window.txtNombre()->text().toStdString(), c.holder);
  EXPECT_EQ(window.strLector, c.read ? "B" : "");
  EXPECT_TRUE(window.AllObjectsReleased());
  EXPECT_TRUE(window.prgBusy()->isHidden());
}

// The first row shows that double blanks shrink to one and that the text from "?" on is ignored.
// In the second the keyboard has merged the second "^" with the A after it into "Â"; the read
// splits them again and gets "ANA LOPEZ". With a single separator nothing is read, and the boxes
// keep "10" and "XX".
INSTANTIATE_TEST_SUITE_P(
    Cases, StripeReadTest,
    ::testing::Values(StripeCase{"HolderAndTis", "%B^0012345^SURNAME  GIVEN/NAME?;4902", true, "0012345",
                                 "SURNAME GIVEN/NAME"},
                      StripeCase{"DeadKeyRepaired", "%B^0012345ÂNA  LOPEZ?", true, "0012345", "ANA LOPEZ"},
                      StripeCase{"OneSeparatorOnly", "%B0012345^NAME?", false, "10", "XX"}),
    [](const ::testing::TestParamInfo<StripeCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace dorvale::testing
