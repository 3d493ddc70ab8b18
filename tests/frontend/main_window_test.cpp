// The main window against the real modules and the local test service.
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QCloseEvent>

#include "frontend/library_call.h"
#include "window_driver.h"

#include "frontend/label_button.h"
#include "frontend/main_window.h"
#include "frontend/products.h"
#include "frontend_fixture.h"

namespace dorvale::testing {
namespace {

// Opens the window's protected operations to the tests.
class Window : public MainWindow {
 public:
  using MainWindow::LeerTarjeta;
  using MainWindow::LeerTarjetaBM;
  using MainWindow::AvanzarProgreso;
  using MainWindow::MostrarOcupado;
};

// Replaces the function that opens the list window with a counter, so that a test can see the list
// being asked for without a real window opening and waiting for the user. The opener is shared by
// all main windows, which is why it is put back after each test.
class MainWindowTest : public FrontendTest {
 protected:
  void SetUp() override {
    // The lambda refers to this fixture, so it must not stay installed once the fixture is gone.
    // The setter returns the opener it replaces, and TearDown needs that one.
    previousOpener_ = MainWindow::SetListWindowOpener([this](MainWindow&) { ++listWindowsOpened; });
  }
  void TearDown() override { MainWindow::SetListWindowOpener(previousOpener_); }

  int listWindowsOpened = 0;
  Window window;

 private:
  MainWindow::ListWindowOpener previousOpener_;
};

TEST_F(MainWindowTest, StartsWithVersionProductsAndNoPatient) {
  EXPECT_EQ(window.lblVersion()->text(), "2.0.0");
  EXPECT_EQ(window.windowTitle(), "Velmora");
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  QStringList entries;
  for (int i = 0; i < window.cmbProducto()->count(); ++i) entries << window.cmbProducto()->itemText(i);
  // The order matters as well as the names, since other tests choose products by index: 0 is the
  // blank entry and 3 is Triptizol.
  EXPECT_EQ(entries, QStringList({"", "Diazepan", "Clamoxil", "Triptizol", "Nolotil", "Transilium", "Amoxicilina",
                                  "Aspirina", "Cefonidid", "Serc", "Kurgan", "Alergil", "NoVale", "No existente"}));
  // A new window has no entry chosen at all, which differs from the blank entry at index 0 that
  // LimpiarDatos selects.
  EXPECT_EQ(window.cmbProducto()->currentIndex(), -1);
  EXPECT_TRUE(window.optActuales()->isChecked());
  EXPECT_FALSE(window.fraReceta()->isEnabled());
  EXPECT_FALSE(window.fraMonitorSalida()->isEnabled());
  EXPECT_FALSE(window.txtNombre()->isEnabled());
  EXPECT_FALSE(window.txtTIS()->isEnabled());
  // isHidden tells that the bar itself was hidden. isVisible would be false for every child here,
  // because the window has not been shown.
  EXPECT_TRUE(window.prgBusy()->isHidden());
  EXPECT_FALSE(window.tmrProgress()->isActive());
  EXPECT_EQ(window.tmrProgress()->interval(), 400);
}

// A name and a TIS to enter, and whether the two together count as a patient.
struct EnablingCase {
  const char* label;
  const char* name;
  const char* tis;
  bool patientPresent;
};

class EnablingRuleTest : public MainWindowTest, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(EnablingRuleTest, NameAndTisBothNonBlankEnableRecipeAndOutput) {
  const EnablingCase& c = GetParam();
  // Both boxes are first filled so that the frames are enabled. A case that expects them disabled
  // then has to see them change, not just stay as they started.
  window.txtNombre()->setText("previous");
  window.txtTIS()->setText("previous");
  window.txtNombre()->setText(QString::fromUtf8(c.name));
  window.txtTIS()->setText(QString::fromUtf8(c.tis));
  EXPECT_EQ(window.fraReceta()->isEnabled(), c.patientPresent);
  EXPECT_EQ(window.fraMonitorSalida()->isEnabled(), c.patientPresent);
  // The commands are checked besides their frames, because they have to follow the same rule.
  EXPECT_EQ(window.lblDispensar()->isEnabled(), c.patientPresent);
  EXPECT_EQ(window.imgBuscarPrescripciones()->isEnabled(), c.patientPresent);
}

// Blanks around a text do no harm, but blanks alone count as empty: "  MARIA  " with " 10 " is a
// patient, and three blanks with "10" are not. The labels become test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnablingRuleTest,
    ::testing::Values(EnablingCase{"BothFilled", "XX", "10", true},
                      EnablingCase{"BlanksAround", "  MARIA  ", " 10 ", true},
                      EnablingCase{"NameBlanksOnly", "   ", "10", false},
                      EnablingCase{"TisBlanksOnly", "XX", "    ", false},
                      EnablingCase{"BothEmpty", "", "", false},
                      EnablingCase{"NameEmpty", "", "1234567890123456", false},
                      EnablingCase{"TisEmpty", "MARIA", "", false}),
    [](const ::testing::TestParamInfo<EnablingCase>& info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, LimitsHoldForTypingButNotForTheProgramsOwnText) {
  window.txtNombre()->setText("XX");
  // QLineEdit cuts a text given to setText down to its maxLength. All 16 characters have to
  // survive here, so the limit on typing cannot rest on maxLength alone.
  window.txtTIS()->setText("1234567890123456");  // a card's TIS is longer than the box's 12
  EXPECT_EQ(window.txtTIS()->text(), "1234567890123456");
  window.show();
  struct Limit {
    QLineEdit* box;
    int length;
  };
  // Forty digits are more than any of these boxes takes, so the length that remains is the limit
  // itself.
  for (const Limit& limit : {Limit{window.txtCodigoReceta(), 30}, Limit{window.txtNEnvases(), 2},
                             Limit{window.txtImporte(), 10}, Limit{window.txtImporteAportacion(), 10}}) {
    limit.box->clear();
    QTest::keyClicks(limit.box, QString(40, QChar('7')));
    EXPECT_EQ(limit.box->text().size(), limit.length) << limit.box->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, TestShortcutFillsPatientAndAsksForTheList) {
  // With this value the click on the card image fills in the fixed patient XX with TIS 10 instead
  // of reading a card.
  window.strLector = "C";
  QTest::mouseClick(window.imgTarjeta2(), Qt::LeftButton);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Question);
  EXPECT_EQ(boxes.Boxes()[0].text, "Se quiere recuperar los datos del TIS indicado, pulse 'Aceptar'");
  EXPECT_EQ(window.txtNombre()->text(), "XX");
  EXPECT_EQ(window.txtTIS()->text(), "10");
  // Accepting the question uses up the shortcut value. After a cancel it is kept, as the next test
  // shows.
  EXPECT_TRUE(window.strLector.isEmpty());
  EXPECT_TRUE(window.fraReceta()->isEnabled());
  EXPECT_EQ(listWindowsOpened, 1);
}

TEST_F(MainWindowTest, TestShortcutCancelledKeepsValuesAndOpensNothing) {
  window.strLector = "C";
  // The answer has to be set before the click, because the box is answered while the click is
  // still being handled.
  boxes.Answer(false);
  QTest::mouseClick(window.imgTarjeta2(), Qt::LeftButton);
  // The patient is filled in before the question is asked, so cancelling only skips opening the
  // list and does not take the values back.
  EXPECT_EQ(window.txtNombre()->text(), "XX");
  EXPECT_EQ(window.txtTIS()->text(), "10");
  EXPECT_TRUE(window.fraReceta()->isEnabled());
  EXPECT_TRUE(window.fraMonitorSalida()->isEnabled());
  EXPECT_EQ(window.strLector, "C");
  EXPECT_EQ(listWindowsOpened, 0);
}

TEST_F(MainWindowTest, OptionButtonsChooseCurrentOrFuture) {
  QTest::mouseClick(window.optFuturo(), Qt::LeftButton);
  EXPECT_EQ(window.intTipoPrescripciones, 1);
  QTest::mouseClick(window.optActuales(), Qt::LeftButton);
  EXPECT_EQ(window.intTipoPrescripciones, 0);
  // Choosing the future option a second time shows that the number follows every change and not
  // only the first.
  QTest::mouseClick(window.optFuturo(), Qt::LeftButton);
  EXPECT_EQ(window.intTipoPrescripciones, 1);
}

// The parameter is the flag handed to LimpiarDatos: true also removes the patient.
class LimpiarDatosTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

// Every field gets a value first, so an empty one afterwards was emptied by the call. The patient
// fields are compared with the flag itself, which lets one body serve both cases.
TEST_P(LimpiarDatosTest, EmptiesRecipeAndWithTheFlagThePatient) {
  const bool withPatient = GetParam();
  window.txtNombre()->setText("MARIA");
  window.txtTIS()->setText("1234567890123456");
  window.strLector = "C";
  window.txtCodigoReceta()->setText("20240001");
  window.lblRegimen()->setText("Pensionista");
  window.lblVisado()->setText("Visado");
  window.txtNEnvases()->setText("2");
  window.txtImporte()->setText("12.50");
  window.txtImporteAportacion()->setText("5.00");
  window.lblFPrescripcion()->setText("01/03/2024");
  window.cmbProducto()->setCurrentIndex(3);
  window.strCodigoColegiado = "4803752";
  window.strFormulaMagistral = "formula";

  window.LimpiarDatos(withPatient);

  for (QLineEdit* box : {window.txtCodigoReceta(), window.txtNEnvases(), window.txtImporte(),
                         window.txtImporteAportacion()})
    EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
  for (QLabel* label : {window.lblRegimen(), window.lblVisado(), window.lblFPrescripcion()})
    EXPECT_TRUE(label->text().isEmpty()) << label->objectName().toStdString();
  // The product goes to the blank entry at index 0 and not back to -1, the state of a new window.
  EXPECT_EQ(window.cmbProducto()->currentIndex(), 0);
  EXPECT_EQ(window.cmbProducto()->currentText(), "");
  EXPECT_EQ(window.txtNombre()->text().isEmpty(), withPatient);
  EXPECT_EQ(window.txtTIS()->text().isEmpty(), withPatient);
  EXPECT_EQ(window.strLector.isEmpty(), withPatient);
  // Follows from the enabling rule: removing the name and TIS disables the recipe frame, and
  // keeping them leaves it enabled.
  EXPECT_EQ(window.fraReceta()->isEnabled(), !withPatient);
  // The prescriber's number and the formula are not part of what is cleared, with or without the
  // flag.
  EXPECT_EQ(window.strCodigoColegiado, "4803752");
  EXPECT_EQ(window.strFormulaMagistral, "formula");
}

INSTANTIATE_TEST_SUITE_P(Flag, LimpiarDatosTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithNameAndTis" : "WithoutFlag");
                         });

// Moves the mouse over a widget as the window system reports it.
void MoveOver(QWidget* widget) {
  // The event is built by hand with no button pressed and is delivered before sendEvent returns,
  // so the colours can be checked at once and the real pointer plays no part.
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

TEST_F(MainWindowTest, HoverColoursFollowTheMouse) {
  const QColor white(255, 255, 255), yellow(255, 255, 0);
  // A patient is needed so that the recipe frame and the commands inside it are enabled.
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  window.show();

  MoveOver(window.lblDispensar());
  EXPECT_EQ(window.lblDispensar()->TextColour(), yellow);
  EXPECT_EQ(window.lblPrescribirDispensar()->TextColour(), white);
  EXPECT_EQ(window.lblSalir()->TextColour(), white);

  MoveOver(window.lblPrescribirDispensar());
  EXPECT_EQ(window.lblDispensar()->TextColour(), white);
  EXPECT_EQ(window.lblPrescribirDispensar()->TextColour(), yellow);

  MoveOver(window.lblSalir());
  EXPECT_EQ(window.lblSalir()->TextColour(), yellow);

  // The ground of the recipe frame also resets SALIR, the label that was yellow just before.
  MoveOver(window.fraReceta());
  for (LabelButton* label : {window.lblDispensar(), window.lblPrescribirDispensar(), window.lblSalir()})
    EXPECT_EQ(label->TextColour(), white);

  MoveOver(window.lblSalir());
  // The window's own ground has to reset SALIR too, not just the frame.
  MoveOver(&window);
  EXPECT_EQ(window.lblSalir()->TextColour(), white);
}

TEST_F(MainWindowTest, LeavingAsksAndEndsOnlyOnYes) {
  int exits = 0;
  QObject::connect(&window, &MainWindow::exitRequested, [&] { ++exits; });
  window.show();
  for (LabelButton* command : {window.lblSalir(), window.imgSalir()}) {
    // Cleared on each pass, since the count of one below would otherwise include the box of the
    // pass before.
    boxes.Clear();
    boxes.Answer(false);
    QTest::mouseClick(command, Qt::LeftButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Confirm);
    EXPECT_EQ(boxes.Boxes()[0].text, "¿Está seguro que desea salir de la aplicación?");
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(window.isVisible());
  }
  // No answer is set for this click. The refusal given inside the loop held for the box of its own
  // pass, so this one gets the recorder's yes.
  QTest::mouseClick(window.imgSalir(), Qt::LeftButton);
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, WindowManagerCloseAsksAndEndsOnlyOnYes) {
  int exits = 0;
  QObject::connect(&window, &MainWindow::exitRequested, [&] { ++exits; });
  window.show();
  // The platform window that receives the close event exists only once the window has been shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Alt+F4 or a taskbar's "Close": the window system asks the platform
  // window to close, as Qt passes it on.
  auto closeFromTheWindowManager = [&] {
    QCloseEvent close;
    // Sent to the platform window and not to the widget, so the request takes the path of a close
    // from outside and not that of the SALIR label.
    QGuiApplication::sendEvent(window.windowHandle(), &close);
  };
  boxes.Answer(false);
  closeFromTheWindowManager();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Confirm);
  EXPECT_EQ(boxes.Boxes()[0].text, "¿Está seguro que desea salir de la aplicación?");
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(window.isVisible()) << "No leaves a process without a window";

  boxes.Answer(true);
  closeFromTheWindowManager();
  // The boxes were not cleared in between, so two in all means one question for each request.
  // Closing after a yes does not ask again.
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(exits, 1) << "Yes ends the program";
}

TEST_F(MainWindowTest, TypingPastTheLimitAfterAReformatIsRefused) {
  // Fixes the grouping comma and the decimal point, on which the text expected below depends.
  LocaleScope user(QLocale(QLocale::English, QLocale::UnitedStates));
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  window.show();
  QLineEdit* box = window.txtImporte();
  box->setFocus();
  // Nine characters, within the limit of ten. Only the formatting below makes the text longer than
  // the box allows.
  QTest::keyClicks(box, "1234567.5");
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  // The box formats its amount when it loses the focus. Sending the event by itself triggers that
  // while the box really keeps the focus, so typing can go on.
  QApplication::sendEvent(box, &focusOut);
  ASSERT_EQ(box->text(), "1,234,567.50");  // 12 characters in a box of 10

  QTest::keyClicks(box, "99");
  EXPECT_EQ(box->text(), "1,234,567.50");
  // Deleting works above the limit and brings the text from 12 characters to 11. That is still
  // more than ten, so the 9 typed next is refused.
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, "9");
  EXPECT_EQ(box->text(), "1,234,567.5") << "a shortened text still may not grow past the limit";
  // Typing over a selection replaces it, so the old length no longer counts. Ten of the eleven
  // digits fit and the last one is dropped.
  box->selectAll();
  QTest::keyClicks(box, "12345678901");
  EXPECT_EQ(box->text(), "1234567890");
}

TEST_F(MainWindowTest, ClickDuringALibraryCallMovesNoFocus) {
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  window.txtNEnvases()->setFocus();
  // The focus must really be on the container box before the click, or the check during the call
  // would prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return window.txtNEnvases()->hasFocus(); }));
  // The click as the window system delivers it, to the platform window.
  auto clickOnPrice = [&] {
    // The click goes to the platform window, so the centre of the amount box has to be given in
    // the window's coordinates.
    const QPoint at = window.txtImporte()->mapTo(&window, window.txtImporte()->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  };
  {
    // A library call counts as running for as long as this object lives; the end of the block ends
    // it.
    LibraryCallScope call;
    clickOnPrice();
    // Handles whatever the click may have left in the queue, so that a delayed change of focus
    // would show up while the call still runs.
    QApplication::processEvents();
    EXPECT_TRUE(window.txtNEnvases()->hasFocus()) << "the focus moved during the call";
  }
  // The same click after the call does move the focus. This shows that the first one was held back
  // and did not simply miss the box.
  clickOnPrice();
  EXPECT_TRUE(WaitUntil([&] { return window.txtImporte()->hasFocus(); })) << "the click itself reaches the box";
}

// The keyboard goes through the recipe as it is laid out, from the code box to
// the co-payment and on to DISPENSAR, which Enter then runs.
TEST_F(MainWindowTest, TabGoesFromTheCodeBoxThroughTheRecipeToDispensar) {
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  window.show();
  window.activateWindow();
  window.txtCodigoReceta()->setFocus();
  // Tab moves the focus only in an active window, so both conditions have to hold before the first
  // key.
  ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow() && window.txtCodigoReceta()->hasFocus(); }));
  // Gives a name even when nothing has the focus, so a broken tab order shows up as a readable
  // difference in the list.
  const auto focused = [] {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(nothing)");
  };

  QStringList reached{focused()};
  // Six steps after the starting box give the seven names below. Each key goes to whichever widget
  // has the focus at that moment.
  for (int step = 0; step < 6; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached << focused();
  }
  EXPECT_EQ(reached, QStringList({"txtCodigoReceta", "cmbProducto", "txtNEnvases", "txtImporte",
                                  "txtImporteAportacion", "lblDispensar", "lblPrescribirDispensar"}));
  // Two steps back show that the order also holds in reverse, across the border between the
  // commands and the boxes.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), "lblDispensar");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), "txtImporteAportacion");

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(focused(), "lblDispensar");
  // The code box is still empty, so DISPENSAR answers with its first complaint. The box proves
  // that the command ran without a complete recipe being needed.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Debe introducir el código de la receta"}) << "Enter did not run DISPENSAR";
}

TEST_F(MainWindowTest, NewestOutputLineIsInSight) {
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QListWidget& list = *window.lstMonitorSalida();
  // Forty lines are meant to be more than the list can show at once, so the last is visible only
  // if the list has scrolled.
  for (int i = 0; i < 40; ++i) list.addItem(QStringLiteral("línea %1").arg(i));
  QApplication::processEvents();
  // The rectangle is in the viewport's coordinates, and contains asks for the whole line, not just
  // a part of it.
  const QRect newest = list.visualItemRect(list.item(39));
  EXPECT_TRUE(list.viewport()->rect().contains(newest)) << "the newest line is out of sight";
}

TEST_F(MainWindowTest, RecipeCommandsPutSalirOutAndShowDimmedInADisabledFrame) {
  const QColor white(255, 255, 255), yellow(255, 255, 0);
  window.txtNombre()->setText("XX");
  window.txtTIS()->setText("10");
  window.show();
  MoveOver(window.lblSalir());
  ASSERT_EQ(window.lblSalir()->TextColour(), yellow);
  // Straight from SALIR onto DISPENSAR, never over the ground between.
  MoveOver(window.lblDispensar());
  EXPECT_EQ(window.lblSalir()->TextColour(), white);
  EXPECT_EQ(window.lblDispensar()->TextColour(), yellow);

  // Without a name there is no patient, so the recipe frame is disabled and its commands with it.
  window.txtNombre()->clear();
  ASSERT_FALSE(window.fraReceta()->isEnabled());
  for (LabelButton* command : {window.lblDispensar(), window.lblPrescribirDispensar()}) {
    // Reads the colour for the disabled state from the palette. It may be neither the white of
    // rest nor the yellow of hovering, or the command would look usable.
    const QColor shown = command->palette().color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_NE(shown, white) << Utf8(command->objectName());
    EXPECT_NE(shown, yellow) << Utf8(command->objectName());
  }
}

TEST_F(MainWindowTest, ProductListOpensOnTheGroundAndOptionCirclesStandOut) {
  const QColor ground(64, 0, 64), white(255, 255, 255);
  // The list is a view with a palette of its own, so the colours of the combo box itself would not
  // prove anything about it.
  const QPalette list = window.cmbProducto()->view()->palette();
  EXPECT_EQ(list.color(QPalette::Active, QPalette::Base), ground);
  EXPECT_EQ(list.color(QPalette::Active, QPalette::Text), white);
  // The list as it opens, painted: its entries on the ground, not in the
  // desktop's menu colours.
  QAbstractItemView& view = *window.cmbProducto()->view();
  // The list is never opened here, so its window gets a size by hand: as wide as the combo box and
  // about six rows high, enough to lay out the entry sampled below.
  view.window()->resize(window.cmbProducto()->width(), view.sizeHintForRow(0) * 6 + 8);
  const QImage picture = view.grab().toImage();
  const QRect entry = view.visualRect(view.model()->index(2, 0));
  // An entry without an area would make the sampled point meaningless.
  ASSERT_FALSE(entry.isEmpty());
  // The point lies near the right end of the row at half its height, away from the start of the
  // text, so it shows the background.
  EXPECT_EQ(picture.pixelColor(entry.right() - 3, entry.center().y()), ground);
  for (QRadioButton* option : {window.optActuales(), window.optFuturo()}) {
    const QPalette circle = option->palette();
    // Base fills the circle, WindowText colours the caption and Text draws the dot. The dot is the
    // one that must not be white.
    EXPECT_EQ(circle.color(QPalette::Active, QPalette::Base), white) << Utf8(option->objectName());
    EXPECT_EQ(circle.color(QPalette::Active, QPalette::WindowText), white) << Utf8(option->objectName());
    EXPECT_NE(circle.color(QPalette::Active, QPalette::Text), white) << "the dot must show on the white circle";
  }
}

TEST_F(MainWindowTest, BusyBarClimbsInFivesAndWrapsAfterHundred) {
  // The test steps the bar itself. The timer is running, but no events are handled between these
  // lines, so it cannot add a step.
  window.MostrarOcupado(true);
  // Asks whether the bar would be visible if the window were, since the window is not shown in
  // this test.
  EXPECT_TRUE(window.prgBusy()->isVisibleTo(&window));
  EXPECT_EQ(window.prgBusy()->value(), 0);
  EXPECT_TRUE(window.tmrProgress()->isActive());
  window.AvanzarProgreso();
  EXPECT_EQ(window.prgBusy()->value(), 5);
  // Starts just below the end so that two steps cover the wrap: 95 goes to 100, which is still
  // shown, and only the step after that returns to 0.
  window.prgBusy()->setValue(95);
  window.AvanzarProgreso();
  EXPECT_EQ(window.prgBusy()->value(), 100);
  window.AvanzarProgreso();
  EXPECT_EQ(window.prgBusy()->value(), 0);
  // Ending the busy state has to stop the timer as well as hide the bar.
  window.MostrarOcupado(false);
  EXPECT_FALSE(window.prgBusy()->isVisibleTo(&window));
  EXPECT_FALSE(window.tmrProgress()->isActive());
}

}  // namespace
}  // namespace dorvale::testing
