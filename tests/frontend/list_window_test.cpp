// The pending-prescription list window and batch dispensing, against the real
// modules, the real executor and the local test service.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "frontend/label_button.h"
#include "frontend/list_window.h"
#include "frontend/main_window.h"
#include "frontend/results_window.h"
#include "frontend_fixture.h"
#include "platform/error.h"
#include "window_driver.h"

#include <stdexcept>
#include <string>

namespace dorvale::testing {
namespace {

// Each prescription line holds the identifier, the date as yyyyMMdd, the product code, the
// containers, the approval value and the regime. The first line thus reads as prescription
// 20240001 of 1 March 2024 for product 650671, two containers, approval 0, regime 0. A future line
// has the same form but is listed only by the query for future prescriptions. The tests compare
// these values literally, so a change here has to be carried into their expected rows, counts and
// sent elements.
const char* const kScenario = R"([service]
ok_code = DISP_OK
ok_text = Dispensación realizada correctamente

[patient 111111111111]
prescription = 20240001;20240301;650671;2;0;0
prescription = 20240002;20070305;493270;1;1;2
prescription = 20240003;20240310;919191;3;7;1
future = 20240101;20240601;987800;4;2;0

[patient 333333333333]
error = ERRORTIS
message = El TIS no corresponde a ningún paciente

[patient 444444444444]
prescription = 30000001;20240301;650671;1;0;0
prescription = ITP-0002;20240302;493270;1;0;0
prescription = 30000003;20240303;919191;1;0;0

[patient 555555555555]
prescription = 50000000;20240301;650671;1;0;0
prescription = 50000001;20240301;650671;1;1;0
prescription = 50000002;20240301;650671;1;2;0
prescription = 50000003;20240301;650671;1;3;0
prescription = 50000009;20240301;650671;1;9;0

[patient 666666666666]
delay_ms = 1500
prescription = 60000001;20240301;650671;1;0;0

[patient *]

[product 919191]
rejection = R58ERRORCODIGO|El producto no se puede dispensar
)";

// Names the batch request among everything the service received. Tests that expect no batch look
// for this name and want an empty result.
const char* const kBatch = "SolicitudDispensacionMasiva";
// One line of a batch result as the main window stores it: a leading blank, the text for the row
// and CR LF. The text box hands the same line back with a bare LF.
const QString kOk = QStringLiteral(" Dispensación realizada correctamente\r\n");
const QString kRejected = QStringLiteral(" El producto no se puede dispensar\r\n");

// Formats the current date with a QDate pattern; "yyyyMMdd" gives 20240301 for 1 March 2024, the
// form in which a request carries its dates.
QString Today(const char* pattern) { return QDate::currentDate().toString(QString::fromLatin1(pattern)); }

// Opens the window's member that no control invokes to the tests.
class ListWindowForTests : public ListWindow {
 public:
  using ListWindow::ListWindow;
  using ListWindow::DispensarPrescripcion;
};

// Gives each test a service of its own, a recorder for the message boxes and a main window that
// already has a patient. The list windows are locals of the tests, so they are gone before the
// main window they were built on.
class ListWindowTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the text boxes that Patient fills already exist.
  // A test that needs another patient calls Patient again before it opens the list.
  ListWindowTest() : env(kScenario) { Patient("111111111111"); }

  void Patient(const char* tis) {
    main.txtNombre()->setText(QStringLiteral("PACIENTE DE PRUEBA"));
    main.txtTIS()->setText(QString::fromLatin1(tis));
  }

  // A loaded list window, shown as the user sees it.
  std::unique_ptr<ListWindow> Open() {
    // A failed load is recorded but does not stop the helper, so the window is shown and returned
    // either way. The caller owns it.
    auto window = std::make_unique<ListWindow>(main);
    EXPECT_TRUE(window->Cargar());
    window->show();
    return window;
  }

  // A row of the list; a missing row fails the test with a message.
  static QTreeWidgetItem& Item(const QTreeWidget& list, int index) {
    // topLevelItem gives null for an index outside the list. The exception turns that into a
    // failure of this one test, since GoogleTest catches it, where using the null would end the
    // whole run.
    QTreeWidgetItem* item = list.topLevelItem(index);
    if (!item)
      throw std::runtime_error("no row " + std::to_string(index) + " among the " +
                               std::to_string(list.topLevelItemCount()) + " rows listed");
    return *item;
  }

  // Collects the texts of all columns from left to right, so that a test can compare a complete
  // row in one expectation.
  static std::vector<QString> Row(const QTreeWidget& list, int index) {
    std::vector<QString> texts;
    const QTreeWidgetItem& item = Item(list, index);
    for (int column = 0; column < list.columnCount(); ++column) texts.push_back(item.text(column));
    return texts;
  }

  // The check box sits in column 0 whichever cell is current. A row that does not exist throws
  // through Item.
  static void Check(ListWindow& window, std::initializer_list<int> rows) {
    for (int row : rows) Item(*window.lstPrescripciones(), row).setCheckState(0, Qt::Checked);
  }

  // Runs ACEPTAR or PRESCRIBIR Y DISPENSAR and returns the text the results window showed.
  QString BatchThroughResults(ListWindow& window, LabelButton* command) {
    // The handler has to be in place before the click, because the results window is read and
    // closed while the click is still being handled. Once the click returns, the text is complete
    // and the handler's references to locals are no longer needed.
    QString shown;
    auto ran = OnWindow(QStringLiteral("frmResultados"), [&](QWidget& results) {
      shown = results.findChild<QPlainTextEdit*>(QStringLiteral("txtResultado"))->toPlainText();
      QTest::mouseClick(results.findChild<LabelButton*>(QStringLiteral("lblAceptar")), Qt::LeftButton);
    });
    QTest::mouseClick(command, Qt::LeftButton);
    // Without this check a results window that never opened would look like one with an empty
    // text.
    EXPECT_TRUE(*ran) << "no results window";
    EXPECT_FALSE(window.isVisible()) << "the list window stays open";
    return shown;
  }

  // Reads one element from the batch request, with one entry for each row in the order sent. An
  // element that is absent gives an empty vector, while one that is present but empty gives an
  // empty string per row.
  std::vector<std::string> Sent(const std::string& element) { return SentOnce(env.Service(), kBatch, element); }

  // The order of these members matters: the service environment and the box recorder exist before
  // the main window is built, and are destroyed only after it.
  FrontendEnvironment env;
  BoxRecorder boxes;
  MainWindow main;
};

// --- listing ----------------------------------------------------------------------

TEST_F(ListWindowTest, CurrentPrescriptionsFillOneCheckableRowEach) {
  // The columns do not follow the order of the service's fields: the product name comes second and
  // its code last. That is why the headers are compared before the rows.
  auto window = Open();
  QTreeWidget& list = *window->lstPrescripciones();
  ASSERT_EQ(list.columnCount(), 7);
  const std::vector<QString> headers{QStringLiteral("Identificador prescripción"), QStringLiteral("Nombre de producto"),
                                     QStringLiteral("Fecha de prescripción"),      QStringLiteral("Envases prescritos"),
                                     QStringLiteral("Régimen receta"),             QStringLiteral("Requiere visado"),
                                     QStringLiteral("Código del producto")};
  for (int column = 0; column < 7; ++column) EXPECT_EQ(list.headerItem()->text(column), headers[column]);
  ASSERT_EQ(list.topLevelItemCount(), 3);
  // Traced from the scenario, 20240301 becomes 01/03/2024, regime 0 becomes Activo and approval 0
  // becomes No necesita. Products 650671 and 919191 both end in 1 and both read as Diazepan.
  EXPECT_EQ(Row(list, 0), (std::vector<QString>{"20240001", "Diazepan", "01/03/2024", "2", "Activo", "No necesita", "650671"}));
  // Regime 2 (other) reads as a pensioner; product 493270 ends in 0.
  EXPECT_EQ(Row(list, 1), (std::vector<QString>{"20240002", "Clamoxil", "05/03/2007", "1", "Pensionista", "Pendiente", "493270"}));
  // An approval value the service has no text for says so.
  EXPECT_EQ(Row(list, 2), (std::vector<QString>{"20240003", "Diazepan", "10/03/2024", "3", "Pensionista", "Desconocido (7)", "919191"}));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(list.topLevelItem(row)->checkState(0), Qt::Unchecked);
    // The identifier is kept twice, as the text of column 0 and as its user data, and the two have
    // to agree.
    EXPECT_EQ(list.topLevelItem(row)->data(0, Qt::UserRole).toString(), list.topLevelItem(row)->text(0));
  }
  // The widths are truncated to whole pixels and the last column uses a slightly larger divisor.
  // For a list 700 pixels wide the first column gets 100 and the last 98.
  EXPECT_EQ(list.columnWidth(0), static_cast<int>(list.width() / 7.0));
  EXPECT_EQ(list.columnWidth(6), static_cast<int>(list.width() / 7.1));

  // One load makes exactly one query, which carries the patient's TIS, and a successful load shows
  // no box.
  const auto queries = Received(env.Service(), "consultaPrescripcionesNoDispensadasPorTis");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_NE(queries[0].body.find("111111111111"), std::string::npos);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ListWindowTest, EveryApprovalValueShowsItsOwnText) {
  // This patient's prescriptions differ only in identifier and approval value, so a wrong text can
  // come only from the approval.
  Patient("555555555555");
  auto window = Open();
  const QTreeWidget& list = *window->lstPrescripciones();
  const std::vector<std::pair<QString, QString>> expected{
      {"50000000", "No necesita"}, {"50000001", "Pendiente"}, {"50000002", "Visada"},
      {"50000003", "Rechazado"},   {"50000009", "Desconocido (9)"}};
  // An assertion rather than an expectation, because the loop below indexes the expected values by
  // row and the two sizes must agree.
  ASSERT_EQ(list.topLevelItemCount(), static_cast<int>(expected.size()));
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    EXPECT_EQ(list.topLevelItem(row)->text(ListWindow::Identificador), expected[row].first);
    EXPECT_EQ(list.topLevelItem(row)->text(ListWindow::Visado), expected[row].second)
        << "approval of " << Utf8(expected[row].first);
  }
}

TEST_F(ListWindowTest, SlowQueryKeepsTheWindowsTimersRunning) {
  Patient("666666666666");
  int ticks = 0;
  QTimer heartbeat;
  // At 20 ms the timer could fire about 75 times in the service's 1.5 s. Asking for five ticks
  // leaves room for a slow machine and still fails if the thread is blocked.
  heartbeat.setInterval(20);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
  heartbeat.start();
  ListWindow window(main);
  EXPECT_TRUE(window.Cargar());
  heartbeat.stop();
  // The service takes 1.5 s: a query that blocks the thread lets no tick through.
  EXPECT_GE(ticks, 5) << "the window took no events while the query waited";
  // The row is there as soon as Cargar returns, so the call waits for the answer even though it
  // lets events through.
  EXPECT_EQ(window.lstPrescripciones()->topLevelItemCount(), 1);
}

TEST_F(ListWindowTest, SpaceTicksTheCurrentRowWhicheverCellIsCurrent) {
  auto window = Open();
  QTreeWidget& list = *window->lstPrescripciones();
  list.setFocus();
  // One column is the one with the check box and the other is not. Space has to act on the row's
  // check box in both cases.
  for (int column : {ListWindow::Identificador, ListWindow::Visado}) {
    QTreeWidgetItem* row = &Item(list, 1);
    list.setCurrentItem(row, column);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(row->checkState(0), Qt::Checked) << "column " << column;
    // The second press takes the tick away again, so the next column starts from an unchecked row.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(row->checkState(0), Qt::Unchecked) << "column " << column;
  }
}

TEST_F(ListWindowTest, DispensarPrescripcionSendsOneSingleRequestWithTheTestAmounts) {
  main.strLector = QStringLiteral("LECTOR-1");
  ListWindowForTests window(main);
  // Starts with some text so that the empty string expected after the call shows that the call
  // cleared it.
  QString mensajes = QStringLiteral("previo");
  EXPECT_TRUE(window.DispensarPrescripcion(QStringLiteral("20240001"), QStringLiteral("650671"), 2, mensajes));
  EXPECT_EQ(mensajes, QString());
  const char* const single = "SolicitudDispensacion";
  EXPECT_EQ(SentOnce(env.Service(), single, "idPrescripcion"), std::vector<std::string>{"20240001"});
  EXPECT_EQ(SentOnce(env.Service(), single, "codigoDispensado"), std::vector<std::string>{"650671"});
  EXPECT_EQ(SentOnce(env.Service(), single, "envasesDispensados"), std::vector<std::string>{"2"});
  // The amounts are fixed at 2 and 1, and the main window's amount boxes are left empty here. The
  // 2 in envasesDispensados is a different value, the container count passed to the call.
  EXPECT_EQ(SentOnce(env.Service(), single, "importe"), std::vector<std::string>{"2"});
  EXPECT_EQ(SentOnce(env.Service(), single, "importeAportacion"), std::vector<std::string>{"1"});
  EXPECT_TRUE(Received(env.Service(), kBatch).empty());

  // A rejected product makes the call return false and leaves the service's text in the message
  // argument, in the same form as a batch line. This second request comes after the checks above,
  // which read the first one alone.
  EXPECT_FALSE(window.DispensarPrescripcion(QStringLiteral("20240003"), QStringLiteral("919191"), 1, mensajes));
  EXPECT_EQ(mensajes, kRejected);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ListWindowTest, BatchToADeadServiceShowsTheReason) {
  // Set before the window opens, so that the batch at the end does not wait long for an answer
  // that cannot come.
  env.SetInterfaceSetting("Asincrono", "PeticionTimeOut", "1");
  auto window = Open();
  // The service has to live until the list is loaded; only the batch is meant to find it gone.
  env.Service().Stop();
  Check(*window, {0, 1});
  EXPECT_EQ(Utf8(BatchThroughResults(*window, window->lblAceptar())),
            " El servicio no ha respondido a tiempo; la dispensación no está confirmada\n");  // as the box shows CR LF
}

// One value of the main window's prescription kind, with the query it must lead to and the number
// of rows that query lists for the default patient.
struct KindCase {
  const char* name;
  qint16 value;
  const char* operation;
  int rows;
};

// Adds the parameter to the ordinary fixture, so these cases start with the same service, recorder
// and patient as the other tests.
class PrescriptionKind : public ListWindowTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(PrescriptionKind, OnlyValueOneAsksForFutureOnes) {
  main.intTipoPrescripciones = GetParam().value;
  auto window = Open();
  EXPECT_EQ(window->lstPrescripciones()->topLevelItemCount(), GetParam().rows);
  EXPECT_EQ(Received(env.Service(), GetParam().operation).size(), 1u);
  // Counting all requests as well shows that the other query was not sent in addition.
  EXPECT_EQ(env.Service().Requests().size(), 1u);
}

// Value 2 stands beside 0 to show that the choice is not a plain zero test: it lists the three
// current prescriptions, while 1 lists the single future one. The generator's names become part of
// the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, PrescriptionKind,
    ::testing::Values(KindCase{"current", 0, "consultaPrescripcionesNoDispensadasPorTis", 3},
                      KindCase{"future", 1, "consultaPrescripcionesNoDispensadasPorTisFuturo", 1},
                      KindCase{"current_from_patient_type", 2, "consultaPrescripcionesNoDispensadasPorTis", 3}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(ListWindowTest, NothingPendingShowsTheBoxAndTheWindowClosesItself) {
  // The scenario has no section for this TIS, so the empty section for all other patients answers
  // and the list has no rows.
  Patient("222222222222");
  main.txtImporte()->setText(QStringLiteral("5"));
  // A try block instead of EXPECT_THROW, because the number inside the error is checked too.
  try {
    ShowListWindow(main);
    ADD_FAILURE() << "the list window opened";
  } catch (const platform::Error& error) {
    EXPECT_EQ(error.Number, 364);
  }
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("El paciente no tiene ninguna prescripción pendiente")});
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Information);
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_FALSE(window->objectName() == QStringLiteral("frmPendientes") && window->isVisible());
  // An empty list picks nothing, so the amount typed before stays, and it is not reported as an
  // error in the output list.
  EXPECT_EQ(main.txtImporte()->text(), QStringLiteral("5"));
  EXPECT_EQ(main.lstMonitorSalida()->count(), 0);
}

TEST_F(ListWindowTest, FailedQueryListsTheErrorsWithoutABox) {
  // The service answers this patient with an error instead of an empty list. The window still
  // fails to open, but the reason goes to the output list and not into a box, the reverse of the
  // case with nothing pending.
  Patient("333333333333");
  EXPECT_THROW(ShowListWindow(main), platform::Error);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_GE(main.lstMonitorSalida()->count(), 1);
}

// --- picking one row --------------------------------------------------------------

TEST_F(ListWindowTest, DoubleClickPicksTheRowIntoTheMainWindow) {
  // Both amounts are filled beforehand so that the empty boxes expected below show that picking a
  // row clears them.
  main.txtImporte()->setText(QStringLiteral("9"));
  main.txtImporteAportacion()->setText(QStringLiteral("1"));
  // Registered first because ShowListWindow does not return until its window closes; everything
  // done to the window has to happen inside this handler.
  auto ran = OnWindow(QStringLiteral("frmPendientes"), [](QWidget& window) {
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lstPrescripciones"));
    QTreeWidgetItem* row = list->topLevelItem(1);
    if (!row) {  // no exception may cross the window's event loop
      ADD_FAILURE() << "no second row among the " << list->topLevelItemCount() << " rows listed";
      static_cast<QDialog&>(window).reject();
      return;
    }
    list->setCurrentItem(row);
    // Emits the signal directly, so the test does not depend on where the row is painted.
    emit list->itemDoubleClicked(row, 0);
    if (window.isVisible()) {  // never leave the test waiting on the window
      ADD_FAILURE() << "the double click left the window open";
      static_cast<QDialog&>(window).reject();
    }
  });
  ShowListWindow(main);  // returns once the window has closed
  // Tells a pick that worked apart from a handler that never met its window.
  EXPECT_TRUE(*ran);
  EXPECT_EQ(main.txtCodigoReceta()->text(), QStringLiteral("20240002"));
  EXPECT_EQ(main.lblRegimen()->text(), QStringLiteral("Pensionista"));
  EXPECT_EQ(main.lblVisado()->text(), QStringLiteral("Pendiente"));
  EXPECT_EQ(main.txtNEnvases()->text(), QStringLiteral("1"));
  EXPECT_EQ(main.lblFPrescripcion()->text(), QStringLiteral("05/03/2007"));
  EXPECT_EQ(main.cmbProducto()->currentText(), QStringLiteral("Clamoxil"));
  EXPECT_EQ(main.txtImporte()->text(), QString());
  EXPECT_EQ(main.txtImporteAportacion()->text(), QString());
  EXPECT_EQ(main.txtTIS()->text(), QStringLiteral("111111111111"));
  // Picking only fills in the recipe; no batch is sent for it.
  EXPECT_TRUE(Received(env.Service(), kBatch).empty());
}

TEST_F(ListWindowTest, AceptarWithOneCheckedRowPicksThatRowNotTheSelectedOne) {
  auto window = Open();
  // Row 0 is current and row 2 is checked, so the identifier that arrives tells which of the two
  // the command follows. One checked row is picked like a double click, while two or more make a
  // batch.
  window->lstPrescripciones()->setCurrentItem(&Item(*window->lstPrescripciones(), 0));
  Check(*window, {2});
  QTest::mouseClick(window->lblAceptar(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(main.txtCodigoReceta()->text(), QStringLiteral("20240003"));
  EXPECT_EQ(main.lblVisado()->text(), QStringLiteral("Desconocido (7)"));
  EXPECT_EQ(main.cmbProducto()->currentText(), QStringLiteral("Diazepan"));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ListWindowTest, NothingCheckedWarnsAndKeepsTheWindowOpen) {
  auto window = Open();
  for (LabelButton* command : {window->lblAceptar(), window->lblPrescrDisp()}) {
    // Cleared on each pass, so the single text expected below belongs to this command alone.
    boxes.Clear();
    QTest::mouseClick(command, Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("No ha seleccionado ninguna receta para dispensar")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->lstPrescripciones()->topLevelItemCount(), 3);
  }
  // After two refused commands the window still closes on cancel, without picking a row or sending
  // a batch.
  QTest::mouseClick(window->lblCancelar(), Qt::LeftButton);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(main.txtCodigoReceta()->text(), QString());
  EXPECT_TRUE(Received(env.Service(), kBatch).empty());
}

TEST_F(ListWindowTest, PrescribeWithOneCheckedRowBelongsToTheMainWindow) {
  auto window = Open();
  Check(*window, {1});
  // The same single check that ACEPTAR would pick is turned down here: the box points to the main
  // window, the list closes, and the recipe stays empty.
  QTest::mouseClick(window->lblPrescrDisp(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral(
                               "Prescribir-dispensar una única receta debe de realizarse desde el formulario principal")});
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(main.txtCodigoReceta()->text(), QString());
  EXPECT_TRUE(Received(env.Service(), kBatch).empty());
}

// --- batches ----------------------------------------------------------------------

TEST_F(ListWindowTest, BatchOfThreeShowsThreeResultsAndSendsTheRowsInOrder) {
  // Differs from the fixed batch amount of 2, so the sent values show that the main window's
  // amount is not used.
  main.txtImporte()->setText(QStringLiteral("7"));
  auto window = Open();
  Check(*window, {0, 1, 2});
  const QString shown = BatchThroughResults(*window, window->lblAceptar());

  // The lines follow the checked rows. The third is a rejection because the scenario rejects
  // product 919191, and one rejection is enough for every row to get its own line.
  const QString expected = kOk + kOk + kRejected;
  EXPECT_EQ(main.strResultados, expected);
  // QPlainTextEdit returns its lines separated by a bare LF, so the stored CR LF has to be
  // converted before the two can be compared.
  EXPECT_EQ(shown, QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_EQ(Sent("idPrescripcion"), (std::vector<std::string>{"20240001", "20240002", "20240003"}));
  EXPECT_EQ(Sent("importe"), (std::vector<std::string>{"2", "2", "2"}));
  EXPECT_EQ(Sent("importeAportacion"), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(Sent("envasesDispensados"), (std::vector<std::string>{"2", "1", "3"}));
  EXPECT_EQ(Sent("codigoDispensado"), (std::vector<std::string>{"650671", "493270", "919191"}));
  // Rows that already have an identifier are sent without the prescriber element at all.
  EXPECT_TRUE(Sent("codColegiadoPrescriptor").empty());
  // The main window's recipe is not the batch's business.
  EXPECT_EQ(main.txtImporte()->text(), QStringLiteral("7"));
  EXPECT_EQ(main.txtCodigoReceta()->text(), QString());
}

TEST_F(ListWindowTest, BatchTheServiceDispensedShowsOk) {
  auto window = Open();
  Check(*window, {0, 1});
  // When every row is dispensed, the single word OK takes the place of the lines per row.
  EXPECT_EQ(BatchThroughResults(*window, window->lblAceptar()), QStringLiteral("OK"));
  EXPECT_EQ(main.strResultados, QStringLiteral("OK"));
}

TEST_F(ListWindowTest, PrescribeBatchSendsNewPrescriptionsWithoutIdentifiers) {
  auto window = Open();
  Check(*window, {0, 1});
  EXPECT_EQ(BatchThroughResults(*window, window->lblPrescrDisp()), QStringLiteral("OK"));
  // Two empty strings mean that the element is sent for both rows without a value. The service
  // sees new prescriptions, although the rows came from existing ones.
  EXPECT_EQ(Sent("idPrescripcion"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Sent("codColegiadoPrescriptor"), (std::vector<std::string>{"4803752", "4803752"}));
  EXPECT_EQ(Sent("tipoPrescripcion"), (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(Sent("regimenReceta"), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(Sent("nombreFormula"), (std::vector<std::string>{"", ""}));
  const std::string today = Utf8(Today("yyyyMMdd"));
  EXPECT_EQ(Sent("fechaPrescripcion"), (std::vector<std::string>{today, today}));
  EXPECT_EQ(Sent("fechaDispensacion"), (std::vector<std::string>{today, today}));
}

TEST_F(ListWindowTest, FailedBatchShowsTheLibrarysErrorsRunTogether) {
  auto window = Open();
  // Cleared only after the list has loaded, so the listing query still had its user and only the
  // batch fails.
  env.SetSetting("IdUsuario", "");  // read anew for every request of the batch
  Check(*window, {0, 2});
  const QString shown = BatchThroughResults(*window, window->lblAceptar());
  EXPECT_TRUE(main.strResultados.startsWith(QStringLiteral("Inicialice los campos obligatorios")))
      << Utf8(main.strResultados);
  EXPECT_TRUE(main.strResultados.contains(QStringLiteral("No hay dispensaciones para dispensar")));
  // No line ends separate the errors, which is why the shown text can equal the stored one below
  // without any conversion.
  EXPECT_FALSE(main.strResultados.contains(QStringLiteral("\r\n")));
  EXPECT_EQ(shown, main.strResultados);
  EXPECT_TRUE(Received(env.Service(), kBatch).empty());
}

TEST_F(ListWindowTest, RowTheBatchListRefusesNeverCostsTheOtherRowsTheirResults) {
  Patient("444444444444");
  auto window = Open();
  Check(*window, {0, 1, 2});
  // The returned text is ignored because the stored one keeps its CR LF. The refused row comes
  // last although it was second in the list: the service's lines for rows 0 and 2 come first, then
  // the line for ITP-0002.
  BatchThroughResults(*window, window->lblAceptar());
  EXPECT_EQ(main.strResultados, kOk + kRejected + QStringLiteral(" ITP-0002: Inicialice los campos obligatorios\r\n"));
  // The refused row is dropped before sending, and the other two still travel in a single request.
  EXPECT_EQ(Sent("idPrescripcion"), (std::vector<std::string>{"30000001", "30000003"}));
}

TEST_F(ListWindowTest, RowLeftOutOfADispensedBatchIsNotHiddenBehindOk) {
  Patient("444444444444");
  auto window = Open();
  // Row 0 is dispensed and row 1 is refused before sending, so everything the service saw
  // succeeded. The stored text is then OK, a line end and the refused row's own line, not OK
  // alone.
  Check(*window, {0, 1});
  BatchThroughResults(*window, window->lblAceptar());
  EXPECT_EQ(main.strResultados, QStringLiteral("OK\r\n ITP-0002: Inicialice los campos obligatorios\r\n"));
}

// --- look -------------------------------------------------------------------------

TEST_F(ListWindowTest, LabelsTurnYellowUnderTheMouseAndWhiteOverTheGround) {
  auto window = Open();
  HoverOver(window->lblAceptar());
  // Moving from one label straight to the next leaves the first one yellow in this window. Only a
  // move over the ground turns all three white again.
  HoverOver(window->lblCancelar());
  EXPECT_EQ(window->lblAceptar()->TextColour(), QColor(255, 255, 0));
  EXPECT_EQ(window->lblCancelar()->TextColour(), QColor(255, 255, 0));
  HoverOver(window.get());
  for (LabelButton* label : {window->lblAceptar(), window->lblPrescrDisp(), window->lblCancelar()})
    EXPECT_EQ(label->TextColour(), QColor(255, 255, 255));
}

TEST_F(ListWindowTest, ResultsWindowShowsTheStoredTextAndClosesOnAceptar) {
  // Set before the window is built, so the text is there whether the window reads it on
  // construction or when shown.
  main.strResultados = QStringLiteral("XY");
  ResultsWindow results(main);
  results.show();
  EXPECT_EQ(results.txtResultado()->toPlainText(), QStringLiteral("XY"));
  HoverOver(results.lblAceptar());
  EXPECT_EQ(results.lblAceptar()->TextColour(), QColor(255, 255, 0));
  QTest::mouseClick(results.lblAceptar(), Qt::LeftButton);
  EXPECT_FALSE(results.isVisible());
}

}  // namespace
}  // namespace dorvale::testing
