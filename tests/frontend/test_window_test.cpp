// The test window: the debug read, the six-column list, dispensing through
// the single request, the answer written field by field, and a dispensed row
// refused a second time; against the real modules and the local test service.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "frontend/test_window.h"
#include "frontend_fixture.h"
#include "window_driver.h"

namespace dorvale::testing {
namespace {

// Drives the real window through clicks, keys and scripted box replies, then compares its widgets,
// the boxes it opened and the requests the service recorded. GoogleTest builds a new fixture for
// each test, so each starts with its own service, reply queue and shown window. Tests that
// dispense first list the patient, then choose a row, fill in the amounts and press the button.
// Box replies are queued before the click that needs them, and the recorder is cleared before the
// step whose boxes are compared. The scenario below fixes the prescriptions, the accepted answer
// and the one refusal that the expectations rely on.
const char* const kScenario = R"([service]
ok_code = DISP_OK
ok_text = Dispensación realizada correctamente

[patient 111111111111]
prescription = 20240001;20240301;650671;2;0;0
prescription = 20240002;20070305;493270;1;1;2
prescription = 20240003;20240310;919191;3;3;1

[patient *]

[dispensing 20240003]
warning = R58AVISO|Aviso de prueba
rejection = R58ERRORNOVISADA|La prescripción no ha sido visada
)";

// Operation name used to pick dispensing requests out of everything the service recorded, which
// also includes the list queries.
const char* const kSingle = "SolicitudDispensacion";
// In the answer list a tab opens each value line, while a heading line has none; the first line is
// the exception, with its heading and value joined by the tab.
const QString kTab = QStringLiteral("\t");

// Shared set-up for the window tests. The window is shown in the constructor because isVisible()
// on a child widget is true only when its parents are shown, and because a native window handle
// exists only after showing.
class TestWindowTest : public ::testing::Test {
 protected:
  TestWindowTest() : env(kScenario) {
    EXPECT_TRUE(window.Iniciar());
    window.show();
  }

  // A debug read of the TIS: the information box, then the TIS typed.
  void ReadInDebug(const QString& tis) {
    // The replies are queued before the click because the window's handler opens its boxes and
    // takes their answers while mouseClick is still running.
    window.chkDepuracion()->setChecked(true);
    boxes.Answer(true);
    boxes.AnswerInput(tis);
    QTest::mouseClick(window.cmdPrescripciones(), Qt::LeftButton);
  }

  // The debug read of the patient with three pending prescriptions.
  void ListPatient() {
    // This TIS must match the patient section in kScenario. The count is a non-fatal check, so a
    // failed listing shows up again in Row() with a clear message.
    ReadInDebug(QStringLiteral("111111111111"));
    EXPECT_EQ(window.lstPrescripciones()->topLevelItemCount(), 3) << "the window wrote:" << Acciones();
  }

  // A row of the list; a missing row fails the test with a message.
  QTreeWidgetItem& Row(int index) {
    // topLevelItem() gives null for an index outside the list. Throwing ends the test as a
    // failure, where using the null row would crash the whole test program.
    QTreeWidgetItem* row = window.lstPrescripciones()->topLevelItem(index);
    if (!row) throw std::runtime_error("no row " + std::to_string(index) + " in the list; the window wrote:" + Acciones());
    return *row;
  }

  // Chooses a row as a mouse click would. Making the item current does not emit itemClicked, so
  // the signal is sent by hand; the keyboard tests rely on that difference.
  void ClickRow(int index) {
    QTreeWidget* list = window.lstPrescripciones();
    list->setCurrentItem(&Row(index));
    emit list->itemClicked(&Row(index), 0);
  }

  // Fills the package box and both amount boxes, leaving the date alone. An empty package text
  // finds the blank entry at index 0, and "2" finds index 2; a text not in the box gives -1, which
  // deselects everything.
  void Amounts(const char* packages, const char* price, const char* copay) {
    window.cmbEnvases()->setCurrentIndex(window.cmbEnvases()->findText(QString::fromLatin1(packages)));
    window.txtImporte()->setText(QString::fromUtf8(price));
    window.txtImporteAportacion()->setText(QString::fromUtf8(copay));
  }

  // What the window wrote in its answer list, for a failure's message.
  std::string Acciones() const {
    // The lines are joined into one string because GoogleTest prints it after the failed check; an
    // empty list is spelled out so that it isn't mistaken for a lost message.
    std::string out;
    for (const QString& line : Lines(*window.lstAcciones())) out += "\n  " + Utf8(line);
    return out.empty() ? " (nothing)" : out;
  }

  // Values of one element in the dispensing request at a zero-based position. An element that was
  // sent empty gives one empty string, while an absent element gives an empty vector, so the two
  // can be told apart.
  std::vector<std::string> Sent(const std::string& element, std::size_t request = 0) {
    auto requests = Received(env.Service(), kSingle);
    // Guards the index below. The failure is recorded without stopping the test, and the empty
    // result then makes the caller's comparison fail too.
    if (requests.size() <= request) {
      ADD_FAILURE() << requests.size() << " single requests reached the service";
      return {};
    }
    return Elements(requests[request].body, element);
  }

  // Members are built in this order and destroyed in reverse, so the service and the box recorder
  // are in place before the window exists and outlive it.
  FrontendEnvironment env;
  BoxRecorder boxes;
  TestWindow window;
};

// Checks the state before any user action: the headers, the package choices, today's date and the
// TIS box that follows the debug check box.
TEST_F(TestWindowTest, StartsWithSixColumnsPackagesAndTodaysDate) {
  QTreeWidget* list = window.lstPrescripciones();
  ASSERT_EQ(list->columnCount(), 6);
  EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Código de producto"));
  EXPECT_EQ(list->headerItem()->text(5), QStringLiteral("Requiere visado"));
  // Eleven entries are one blank and the numbers 1 to 10, so an entry's index equals its number of
  // packages and index 0 means none chosen.
  ASSERT_EQ(window.cmbEnvases()->count(), 11);
  EXPECT_EQ(window.cmbEnvases()->itemText(0), QString());
  EXPECT_EQ(window.cmbEnvases()->itemText(10), QStringLiteral("10"));
  EXPECT_EQ(window.txtFecha()->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  EXPECT_FALSE(window.txtTIS()->isVisible());
  window.chkDepuracion()->setChecked(true);
  EXPECT_TRUE(window.txtTIS()->isVisible());
  window.chkDepuracion()->setChecked(false);
  EXPECT_FALSE(window.txtTIS()->isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora"));
}

// Four boxes are expected: the card prompt, then three requests for the TIS, as a cancelled and an
// empty reply each lead to another request.
TEST_F(TestWindowTest, DebugReadAsksForTheTisUntilOneIsTypedAndListsCurrentPrescriptions) {
  window.chkDepuracion()->setChecked(true);
  boxes.Answer(true);         // "Introduzca la tarjeta ..."
  boxes.Answer(false);        // Cancel: asked again
  boxes.AnswerInput(QString());  // nothing typed: asked again
  boxes.AnswerInput(QStringLiteral("111111111111"));
  QTest::mouseClick(window.cmdPrescripciones(), Qt::LeftButton);

  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{QStringLiteral("Introduzca la tarjeta en el lector y pulse 'Aceptar'"),
                                                 QStringLiteral("Introduzca el número de TIS del paciente"),
                                                 QStringLiteral("Introduzca el número de TIS del paciente"),
                                                 QStringLiteral("Introduzca el número de TIS del paciente")}));
  EXPECT_EQ(window.lblTitularD()->text(), QStringLiteral("IDENTIFICADOR PARA DEBUG"));
  EXPECT_EQ(window.lblTISD()->text(), QStringLiteral("111111111111"));
  QTreeWidget* list = window.lstPrescripciones();
  ASSERT_EQ(list->topLevelItemCount(), 3) << "the window wrote:" << Acciones();
  std::vector<QString> row;
  // Row 1 is the scenario's second prescription. Its date 20070305 is shown as 2007/03/05, and the
  // last two columns show words in place of the scenario's codes 1 and 2.
  for (int column = 0; column < 6; ++column) row.push_back(Row(1).text(column));
  EXPECT_EQ(row, (std::vector<QString>{"20240002", "493270", "2007/03/05", "1", "Pensionista", "Pendiente"}));
  EXPECT_FALSE(Row(0).data(0, Qt::CheckStateRole).isValid());  // no check boxes
  EXPECT_EQ(Received(env.Service(), "consultaPrescripcionesNoDispensadasPorTis").size(), 1u);
}

// The ordinary path, without debug: the TIS comes from the card, so the card prompt is the only
// box and no TIS is asked for.
TEST_F(TestWindowTest, CardReadFillsTheHolderAndListsThePatientsPrescriptions) {
  // The card is written before the click, since the read happens during it.
  env.Token().WriteCard("111111111111");
  QTest::mouseClick(window.cmdPrescripciones(), Qt::LeftButton);
  EXPECT_EQ(window.lblTISD()->text(), QStringLiteral("111111111111"));
  EXPECT_EQ(window.lstPrescripciones()->topLevelItemCount(), 3) << "the window wrote:" << Acciones();
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Introduzca la tarjeta en el lector y pulse 'Aceptar'")});
}

// A failed read stops before the service is asked: one line explains it, the list stays empty and
// no query is recorded.
TEST_F(TestWindowTest, CardReadThatFailsWritesTheReasonAndListsNothing) {
  QTest::mouseClick(window.cmdPrescripciones(), Qt::LeftButton);  // no card in the reader
  EXPECT_EQ(window.lstAcciones()->count(), 1);
  EXPECT_EQ(window.lstPrescripciones()->topLevelItemCount(), 0);
  EXPECT_TRUE(Received(env.Service(), "consultaPrescripcionesNoDispensadasPorTis").empty());
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// This TIS has no section of its own and falls to the "*" section, which lists no prescriptions.
// Only the last box is compared because the debug read opens its own boxes first.
TEST_F(TestWindowTest, PatientWithoutPrescriptionsGetsTheInformationBox) {
  ReadInDebug(QStringLiteral("999999999999"));
  EXPECT_EQ(boxes.Texts().back(), QStringLiteral("El paciente no tiene ninguna prescripción pendiente"));
  EXPECT_EQ(window.lstPrescripciones()->topLevelItemCount(), 0);
}

// Follows one row through three presses of the button: with no row chosen, with valid amounts, and
// again once it has been dispensed.
TEST_F(TestWindowTest, DispensingWritesTheAnswerFieldByFieldAndMarksTheRow) {
  ListPatient();
  // The recorder still holds the boxes of the debug read; without clearing it the exact comparison
  // below would fail.
  boxes.Clear();
  EXPECT_EQ(window.Etiqueta(), QString());
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Debe seleccionar la prescripción que quiere dispensar")});

  ClickRow(0);
  Amounts("2", "12.50", "1.25");
  boxes.Clear();
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);

  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La prescripción 20240001 se realizó correctamente")});
  // Eleven lines for an accepted answer: the identifier, two counts with their headings, and four
  // list headings of which only the two warning ones have a value. The service's OK code and text
  // arrive as a warning, hence a count of 1 with 0 rejections.
  EXPECT_EQ(Lines(*window.lstAcciones()),
            (std::vector<QString>{QStringLiteral("Identificador de la prescripción ") + kTab + QStringLiteral("20240001"),
                                  QStringLiteral("m_intNAvisos:"), kTab + QStringLiteral("1"),
                                  QStringLiteral("m_intNMotivosRechazo:"), kTab + QStringLiteral("0"),
                                  QStringLiteral("m_colCodigoAviso:"), kTab + QStringLiteral("DISP_OK"),
                                  QStringLiteral("m_colCodigoMotivosRechazo:"), QStringLiteral("m_colTextoAviso:"),
                                  kTab + QStringLiteral("Dispensación realizada correctamente"),
                                  QStringLiteral("m_colTextoMotivosRechazo:")}));
  EXPECT_EQ(Sent("idPrescripcion"), std::vector<std::string>{"20240001"});
  // The element is sent but empty, which is different from leaving it out.
  EXPECT_EQ(Sent("codigoDispensado"), std::vector<std::string>{""});
  EXPECT_EQ(Sent("envasesDispensados"), std::vector<std::string>{"2"});
  EXPECT_EQ(Sent("importe"), std::vector<std::string>{"12.50"});
  // The window shows the date as dd/MM/yyyy but the request carries it as yyyyMMdd.
  EXPECT_EQ(Sent("fechaDispensacion"), std::vector<std::string>{Utf8(QDate::currentDate().toString("yyyyMMdd"))});
  // Red text in all six columns marks a dispensed row; the next row is checked so that a change of
  // colour over the whole list would not pass.
  for (int column = 0; column < 6; ++column) EXPECT_EQ(Row(0).foreground(column).color(), QColor(255, 0, 0));
  EXPECT_NE(Row(1).foreground(0).color(), QColor(255, 0, 0));

  boxes.Clear();
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Ya se ha realizado la dispensación anteriormente")});
  // The refused press also empties the answer list, so the earlier answer isn't taken for the
  // result of this attempt.
  EXPECT_EQ(window.lstAcciones()->count(), 0);
  // Still one request, so the refusal came from the window itself and the service was not asked
  // again.
  EXPECT_EQ(Received(env.Service(), kSingle).size(), 1u);
}

// Moving with the arrow keys changes the current row without a click, so the refusal has to hold
// for the current row and not for the last one clicked.
TEST_F(TestWindowTest, RedRowReachedByTheKeyboardIsRefused) {
  ListPatient();
  ClickRow(0);
  Amounts("2", "12.50", "1.25");
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  ASSERT_EQ(Received(env.Service(), kSingle).size(), 1u);

  // Back onto the red row by the keyboard, after a click elsewhere.
  ClickRow(1);
  window.lstPrescripciones()->setFocus();
  QTest::keyClick(window.lstPrescripciones(), Qt::Key_Up);
  // Stops the test here if the key did not move the selection; the refusal below would otherwise
  // be checked on the wrong row.
  ASSERT_EQ(window.lstPrescripciones()->currentItem(), &Row(0));
  boxes.Clear();
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Ya se ha realizado la dispensación anteriormente")});
  EXPECT_EQ(Received(env.Service(), kSingle).size(), 1u) << "the red row went out again";
}

// The counterpart on an open row: after row 0 is dispensed, the down key alone must make row 1 the
// one sent. The amounts typed for the first row are still in the boxes and serve the second.
TEST_F(TestWindowTest, RowReachedByTheKeyboardIsTheRowDispensed) {
  ListPatient();
  ClickRow(0);
  Amounts("2", "12.50", "1.25");
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  window.lstPrescripciones()->setFocus();
  QTest::keyClick(window.lstPrescripciones(), Qt::Key_Down);
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  ASSERT_EQ(Received(env.Service(), kSingle).size(), 2u);
  // Position 1 is the second request; position 0 still holds the first row's identifier.
  EXPECT_EQ(Sent("idPrescripcion", 1), std::vector<std::string>{"20240002"});
}

// With no service to answer, the window still has to write an answer, and its text says that the
// dispensing is unconfirmed rather than refused.
TEST_F(TestWindowTest, DeadServiceWritesTheReasonOfTheInternalAnswer) {
  ListPatient();
  env.SetInterfaceSetting("Asincrono", "PeticionTimeOut", "1");
  // Stopped only after the list is loaded, because the listing itself needs the service.
  env.Service().Stop();
  ClickRow(0);
  Amounts("2", "12.50", "1.25");
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  const auto lines = Lines(*window.lstAcciones());
  // The line is searched for anywhere in the list, so the test does not depend on how many lines
  // come before it.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      kTab + QStringLiteral("El servicio no ha respondido a tiempo; la dispensación no está confirmada")),
            lines.end());
}

// Row 2 is prescription 20240003, for which the scenario sets one warning and one rejection.
TEST_F(TestWindowTest, RefusedDispensingWarnsAndLeavesTheRowOpen) {
  ListPatient();
  ClickRow(2);
  Amounts("1", "3", "0");
  boxes.Clear();
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Se produjeron incidencias al realizar la dispensacion")});
  const auto lines = Lines(*window.lstAcciones());
  // Two more lines than an accepted answer's eleven, as the rejection's code and text now follow
  // their headings. The fixed positions below depend on this layout, so a wrong size ends the
  // test.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[2], kTab + QStringLiteral("1"));  // the warning
  EXPECT_EQ(lines[4], kTab + QStringLiteral("1"));  // the rejection
  EXPECT_EQ(lines.back(), kTab + QStringLiteral("La prescripción no ha sido visada"));
  // Only a successful dispensing marks the row, so after a refusal it can be tried again.
  EXPECT_NE(Row(2).foreground(0).color(), QColor(255, 0, 0));
}

// This window never rewrites its amount boxes: each amount goes out as the
// number its box shows under the user's locale, and the box still shows it
// once the answer's box has come and gone.
TEST_F(TestWindowTest, AmountsGoOutAsTheNumbersTheBoxesShow) {
  // Spanish uses a comma for decimals and a dot for groups, so "1.234,5" is 1234.5 and "999,995"
  // is 999.995, sent with its three decimals and not rounded. The scope restores the former locale
  // even if Row() throws.
  LocaleScope user(QLocale(QLocale::Spanish, QLocale::Spain));
  ListPatient();
  ClickRow(0);
  Amounts("2", "999,995", "1.234,5");
  boxes.Clear();
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La prescripción 20240001 se realizó correctamente")});
  EXPECT_EQ(window.txtImporte()->text(), QStringLiteral("999,995"));
  EXPECT_EQ(window.txtImporteAportacion()->text(), QStringLiteral("1.234,5"));
  EXPECT_EQ(Sent("importe"), std::vector<std::string>{"999.995"});
  EXPECT_EQ(Sent("importeAportacion"), std::vector<std::string>{"1234.5"});
}

// One set of inputs and the single warning it must give. The fields follow the order in which the
// window checks them: packages, price, copay, date.
struct CheckCase {
  const char* name;
  const char* packages;
  const char* price;
  const char* copay;
  const char* date;
  const char* warning;
};

// Adds only the parameter interface, because the fixture is already a GoogleTest test;
// TestWithParam would bring in a second Test base.
class TestWindowChecks : public TestWindowTest, public ::testing::WithParamInterface<CheckCase> {};

// Exactly one box is expected, so the checks must stop at the first failure, and nothing may reach
// the service.
TEST_P(TestWindowChecks, FirstFailingCheckWarnsAndSendsNothing) {
  const CheckCase& c = GetParam();
  ListPatient();
  ClickRow(0);
  Amounts(c.packages, c.price, c.copay);
  // Replaces today's date, which the window fills in at the start; without this the missing-date
  // case could not occur.
  window.txtFecha()->setText(QString::fromUtf8(c.date));
  boxes.Clear();
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8(c.warning)});
  EXPECT_TRUE(Received(env.Service(), kSingle).empty());
}

// Each case passes the checks before the one it names. Several leave later fields wrong too:
// "no_price" has a copay of "x" but must warn about the price. 31/02/2024 has the right form but
// is no real day. The warnings are compared exactly, including the double space in the copay text.
INSTANTIATE_TEST_SUITE_P(
    InOrder, TestWindowChecks,
    ::testing::Values(
        CheckCase{"no_packages", "", "", "", "", "Introduzca el número de envases dispensados"},
        CheckCase{"no_price", "1", "", "x", "", "Introduzca el importe"},
        CheckCase{"price_not_a_number", "1", "doce", "", "", "El importe introducido no es válido"},
        CheckCase{"no_copay", "1", "12", "", "", "Introduzca el importe de la aportación"},
        CheckCase{"copay_of_letters", "1", "12", "uno", "", "El importe de la aportación  no es válido"},
        CheckCase{"no_date", "1", "12", "1", "", "Introduzca la fecha de dispensación"},
        CheckCase{"not_a_date", "1", "12", "1", "31/02/2024",
                  "La fecha introducida no es válida. Use el formato dd/mm/aaaa"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// This button sends fixed prescription data of its own and takes just the amounts from the window,
// so the TIS sent differs from the listed patient's.
TEST_F(TestWindowTest, Command1PrescribesAndDispensesWithoutChecksAndMarksNoRow) {
  ListPatient();
  ClickRow(1);
  Amounts("3", "7,5", "1");  // not checked: "7,5" is no amount here, sent as the library reads it
  boxes.Clear();
  QTest::mouseClick(window.Command1(), Qt::LeftButton);

  EXPECT_EQ(Sent("TIS"), std::vector<std::string>{"555657"});
  EXPECT_EQ(Sent("nombreFormula"), std::vector<std::string>{"campo que me invento"});
  EXPECT_EQ(Sent("tipoPrescripcion"), std::vector<std::string>{"3"});
  EXPECT_EQ(Sent("regimenReceta"), std::vector<std::string>{"0"});
  EXPECT_EQ(Sent("codColegiadoPrescriptor"), std::vector<std::string>{"4803752"});
  // There is no identifier to send, which is also why the message expected below has two spaces
  // where the number would stand.
  EXPECT_EQ(Sent("idPrescripcion"), std::vector<std::string>{""});
  EXPECT_EQ(Sent("envasesDispensados"), std::vector<std::string>{"3"});
  EXPECT_EQ(Sent("importe"), std::vector<std::string>{"75"});
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La prescripción  se realizó correctamente")});
  // The selected row was not the one dispensed: it can still be dispensed.
  EXPECT_NE(Row(1).foreground(0).color(), QColor(255, 0, 0));
  // Proves the row is open by dispensing it the ordinary way; its request is the second one, at
  // position 1.
  Amounts("1", "2", "1");
  boxes.Clear();
  QTest::mouseClick(window.cmdDispensar(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La prescripción 20240002 se realizó correctamente")});
  EXPECT_EQ(Sent("idPrescripcion", 1), std::vector<std::string>{"20240002"});
}

// The event goes to the native window handle and not to close(), so it takes the route of a close
// coming from the desktop.
TEST_F(TestWindowTest, WindowManagerCloseEndsTheProgramToo) {
  // The spy records only signals sent after it is made, so it has to exist before the window
  // closes.
  QSignalSpy exit(&window, &TestWindow::exitRequested);
  QCloseEvent close;  // Alt+F4, as Qt passes it to the platform window
  QGuiApplication::sendEvent(window.windowHandle(), &close);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(exit.count(), 1) << "a window-manager close left the program running without a window";
}

// The button both closes the window and ends the program, yet the signal must be sent once and not
// twice. No box may appear, so closing asks for no confirmation.
TEST_F(TestWindowTest, CerrarClosesTheWindowAndEndsTheProgram) {
  QSignalSpy exit(&window, &TestWindow::exitRequested);
  QTest::mouseClick(window.cmdExit(), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(exit.count(), 1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
}  // namespace dorvale::testing
