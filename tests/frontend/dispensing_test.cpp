// Single dispensing and prescribe-and-dispense from the main window, against
// the real modules, the real executor and the local test service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "frontend/label_button.h"
#include "frontend/main_window.h"
#include "frontend/prescribe_dialog.h"
#include "frontend_fixture.h"
#include "window_driver.h"

namespace dorvale::testing {
namespace {

// Fills the main window as a user would, runs one of its two dispensing commands and compares
// three places: the output list, the recorded message boxes and the fields the test service
// received. The scenario text steers the service's answers by product code and by dispensing
// identifier. Checks and library refusals must leave the service without requests, while accepted
// amounts must arrive with a point, two decimals and no grouping. Later tests add real keyboard
// and mouse input, and the dialog that supplies the prescriber, the regime and the type.
const char* const kScenario = R"([service]
ok_code = DISP_OK
ok_text = Dispensación realizada correctamente

[product 908558]
warning = R58AVISOVALIDEZ|La prescripción está próxima a caducar

[product 919191]
rejection = R58ERRORCODIGO|El producto no se puede dispensar

[dispensing LENTA]
delay_ms = 1500
)";

const char* const kBatch = "SolicitudDispensacionMasiva";
const QString kRaya(102, u'-');

QString Today(const char* pattern) { return QDate::currentDate().toString(QString::fromLatin1(pattern)); }

// A main window with a patient and a complete recipe, under a point locale.
class Dispensing : public ::testing::Test {
 protected:
  // The default locale is set before the window is built, because members are built in the order
  // of their declaration.
  Dispensing() : env(kScenario), locale(QLocale(QLocale::English, QLocale::UnitedStates)) {
    window.txtNombre()->setText(QStringLiteral("XX"));
    window.txtTIS()->setText(QStringLiteral("123456789012"));
    Recipe(QStringLiteral("20240001"), QStringLiteral("Diazepan"), QStringLiteral("1"), QStringLiteral("12.50"),
           QStringLiteral("1.25"));
  }

  void Recipe(const QString& id, const QString& product, const QString& packages, const QString& price,
              const QString& copay) {
    window.txtCodigoReceta()->setText(id);
    // findText gives -1 for a name that is not in the list, which would leave the box with no
    // selection, so the product must be spelt as the box shows it.
    window.cmbProducto()->setCurrentIndex(window.cmbProducto()->findText(product));
    window.txtNEnvases()->setText(packages);
    // Setting the text from code moves no focus, so the amounts stay exactly as given until a
    // command rewrites them.
    window.txtImporte()->setText(price);
    window.txtImporteAportacion()->setText(copay);
  }

  // Gives the values of one element in the dispensing request. An empty vector means the element
  // was not sent, while a vector with one empty string means it was sent without content; the
  // tests rely on that difference.
  std::vector<std::string> Sent(const std::string& element) { return SentOnce(env.Service(), kBatch, element); }

  // The window on screen and active, with the keyboard in `widget`.
  bool KeyboardIn(QWidget* widget) {
    // A window becomes active only after the window system has answered, so the focus is waited
    // for. False means the wait ran out, and keys typed then would go elsewhere; callers therefore
    // assert the result.
    window.show();
    window.activateWindow();
    widget->setFocus();
    return WaitUntil([&] { return window.isActiveWindow() && widget->hasFocus(); });
  }

  // Keys as the user presses them, to whatever has the keyboard.
  static void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  static void Press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  // Returns a readable text when nothing has the focus, so that a failed comparison reports it
  // instead of dereferencing null.
  static QString Focused() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(nothing)");
  }

  // The order matters: the window is built last and destroyed first, so the environment, the box
  // recorder and the locale are there for its whole life.
  FrontendEnvironment env;
  BoxRecorder boxes;
  LocaleScope locale;
  MainWindow window;
};

// --- the checks ---------------------------------------------------------------

struct CheckCase {
  const char* name;
  // Damages the otherwise complete recipe of the fixture, so the expected warning can come only
  // from this change.
  std::function<void(MainWindow&)> change;
  const char* warning;
  // The object name of the widget that must receive the focus, where the user has to correct the
  // entry.
  const char* focus;
};

class Checks : public Dispensing, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(Checks, FirstFailingCheckWarnsFocusesAndSendsNothing) {
  const CheckCase& c = GetParam();
  c.change(window);
  // Values other than -1, so that the reset checked below is visible. Without it, choices meant
  // for one prescription could stay behind for the next dispensing.
  window.intRegimen = 1;
  window.intTipoPrescripcion = 5;

  EXPECT_FALSE(window.Dispensar());

  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Warning);
  EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.warning));
  // The window is never shown here, so no widget has the application's focus. The window still
  // remembers which child was given it, and that is what is asked.
  ASSERT_NE(window.focusWidget(), nullptr);
  EXPECT_EQ(window.focusWidget()->objectName(), QString::fromLatin1(c.focus));
  EXPECT_EQ(window.intRegimen, -1);
  EXPECT_EQ(window.intTipoPrescripcion, -1);
  EXPECT_EQ(window.lstMonitorSalida()->count(), 0);
  EXPECT_TRUE(env.Service().Requests().empty());
}

void Set(QLineEdit* box, const char* text) { box->setText(QString::fromUtf8(text)); }

// Boxes holding only blanks count as empty, and index 0 of the product box is its blank entry. The
// price "1.234.5" consists of digits and points only, yet it is no amount under the fixture's
// point locale.
INSTANTIATE_TEST_SUITE_P(
    InOrder, Checks,
    ::testing::Values(
        CheckCase{"blank_identifier", [](MainWindow& w) { Set(w.txtCodigoReceta(), "   "); },
                  "Debe introducir el código de la receta", "txtCodigoReceta"},
        CheckCase{"identifier_before_product",
                  [](MainWindow& w) {
                    // Two faults at once: the identifier's warning must win, which fixes its check
                    // before the product's.
                    Set(w.txtCodigoReceta(), "");
                    w.cmbProducto()->setCurrentIndex(0);
                  },
                  "Debe introducir el código de la receta", "txtCodigoReceta"},
        CheckCase{"blank_product", [](MainWindow& w) { w.cmbProducto()->setCurrentIndex(0); },
                  "Debe introducir el producto a dispensar", "cmbProducto"},
        CheckCase{"empty_packages", [](MainWindow& w) { Set(w.txtNEnvases(), " "); },
                  "Debe introducir el número de envases", "txtNEnvases"},
        CheckCase{"packages_not_numeric_before_empty_price",
                  [](MainWindow& w) {
                    // Again two faults: the form of the package count is checked before the price
                    // is looked at, so the checks go field by field rather than all empty fields
                    // first.
                    Set(w.txtNEnvases(), "abc");
                    Set(w.txtImporte(), "");
                  },
                  "Debe introducir un valor numérico para el campo número de envases", "txtNEnvases"},
        CheckCase{"empty_price", [](MainWindow& w) { Set(w.txtImporte(), ""); }, "Debe introducir el importe",
                  "txtImporte"},
        CheckCase{"price_not_numeric", [](MainWindow& w) { Set(w.txtImporte(), "12,3x"); },
                  "Debe introducir un valor numérico para el importe", "txtImporte"},
        CheckCase{"price_not_an_amount_here", [](MainWindow& w) { Set(w.txtImporte(), "1.234.5"); },
                  "Debe introducir un valor numérico para el importe", "txtImporte"},
        CheckCase{"empty_copay", [](MainWindow& w) { Set(w.txtImporteAportacion(), "  "); },
                  "Debe introducir el importe de la aportación", "txtImporteAportacion"},
        CheckCase{"copay_not_numeric", [](MainWindow& w) { Set(w.txtImporteAportacion(), "uno"); },
                  "Debe introducir valor numérico para el importe de la aportación", "txtImporteAportacion"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// --- single dispensing ----------------------------------------------------------

TEST_F(Dispensing, AcceptedDispensingAddsFourLinesAndSendsTheFieldsAsTypedAndTheAmountsAsShown) {
  // The price is typed with its group and the co-payment with one decimal, so the two show
  // separately that grouping is removed, "1,234.50" to "1234.50", and that decimals are filled up,
  // "3.5" to "3.50".
  Recipe(QStringLiteral("20240001"), QStringLiteral("Aspirina"), QStringLiteral("2"), QStringLiteral("1,234.50"),
         QStringLiteral("3.5"));
  window.txtTIS()->setText(QStringLiteral("123456789012"));

  EXPECT_TRUE(window.Dispensar());

  const auto lines = Lines(*window.lstMonitorSalida());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kRaya);
  EXPECT_EQ(lines[1], QStringLiteral("20240001"));
  EXPECT_EQ(lines[2], kRaya);
  // The user's general form: the short date, a blank, the long time.
  const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
  // The date is escaped because its separators may have a meaning in a pattern. Up to four
  // non-digits after the seconds leave room for an AM or PM mark, and the anchors make sure that
  // the line holds nothing else.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(today) +
                                 QStringLiteral(R"( \d{1,2}:\d\d:\d\d\D{0,4} Prescripción dispensada$)"))
                  .match(lines[3])
                  .hasMatch())
      << lines[3].toStdString();
  // The newest line is made current, so that the list shows the latest outcome; rows count from 0,
  // hence 3 for four lines.
  EXPECT_EQ(window.lstMonitorSalida()->currentRow(), 3);
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La dispensación se realizó correctamente")});
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Information);

  EXPECT_EQ(Sent("idPrescripcion"), std::vector<std::string>{"20240001"});
  EXPECT_EQ(Sent("codigoDispensado"), std::vector<std::string>{"650671"});  // Aspirina has no code of its own
  EXPECT_EQ(Sent("envasesDispensados"), std::vector<std::string>{"2"});
  EXPECT_EQ(Sent("importe"), std::vector<std::string>{"1234.50"});
  EXPECT_EQ(Sent("importeAportacion"), std::vector<std::string>{"3.50"});
  EXPECT_EQ(Sent("fechaDispensacion"), std::vector<std::string>{Utf8(Today("yyyyMMdd"))});
  // A plain dispensing leaves the prescriber's element out altogether instead of sending it empty.
  EXPECT_TRUE(Sent("codColegiadoPrescriptor").empty());
  EXPECT_EQ(window.intRegimen, -1);
  EXPECT_EQ(window.intTipoPrescripcion, -1);
  // The recipe stays, so that the same dispensing can be sent again; its
  // amounts as they were sent.
  EXPECT_EQ(window.txtImporte()->text(), QStringLiteral("1,234.50"));
  EXPECT_EQ(window.txtImporteAportacion()->text(), QStringLiteral("3.50"));
}

TEST_F(Dispensing, DispensingWithWarningsIsDone) {
  Recipe(QStringLiteral("20240002"), QStringLiteral("Cefonidid"), QStringLiteral("1"), QStringLiteral("4"),
         QStringLiteral("0.40"));
  // The scenario attaches a warning to this product's code, 908558. A warning does not turn the
  // dispensing into a failure: the result is true, the list gets its usual four lines and the box
  // reports success.
  EXPECT_TRUE(window.Dispensar());
  EXPECT_EQ(window.lstMonitorSalida()->count(), 4);
  EXPECT_EQ(Sent("codigoDispensado"), std::vector<std::string>{"908558"});
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La dispensación se realizó correctamente")});
}

TEST_F(Dispensing, RefusedDispensingAddsFiveLinesAndACriticalBox) {
  Recipe(QStringLiteral("20240003"), QStringLiteral("NoVale"), QStringLiteral("1"), QStringLiteral("4"),
         QStringLiteral("1"));
  EXPECT_FALSE(window.Dispensar());

  const auto lines = Lines(*window.lstMonitorSalida());
  // One line more than a success: the fourth carries the time and the heading, the fifth the
  // service's reason. The box joins heading and reason with a line break and has no time.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], QStringLiteral("20240003"));
  EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" Se produjeron incidencias al realizar la dispensacion:")));
  EXPECT_EQ(lines[4], QStringLiteral("El producto no se puede dispensar"));
  EXPECT_EQ(window.lstMonitorSalida()->currentRow(), 4);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Critical);
  EXPECT_EQ(boxes.Boxes()[0].text,
            QStringLiteral("Se produjeron incidencias al realizar la dispensacion:\r\nEl producto no se puede dispensar"));
}

TEST_F(Dispensing, RequestTheLibraryRefusesListsItsErrorsWithoutABox) {
  // Without a user the library rejects the request before anything is sent. Its errors go to the
  // list only, in contrast to a refusal by the service, which also raises a critical box.
  env.SetSetting("IdUsuario", "");
  EXPECT_FALSE(window.Dispensar());
  const auto lines = Lines(*window.lstMonitorSalida());
  // Searched for rather than indexed, because the test fixes neither the number nor the order of
  // the library's error lines.
  EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("Inicialice los campos obligatorios")), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("No hay dispensaciones para dispensar")), lines.end());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(env.Service().Requests().empty());
  EXPECT_EQ(window.lstMonitorSalida()->currentRow(), window.lstMonitorSalida()->count() - 1);
}

TEST_F(Dispensing, IdentifierWithABlankPassesTheChecksButNotTheLibrary) {
  // The window's check refuses an identifier made only of blanks, so one leading blank gets past
  // it. The refusal then comes from the library, again as list lines without a box and without a
  // request.
  window.txtCodigoReceta()->setText(QStringLiteral(" 20240001"));
  EXPECT_FALSE(window.Dispensar());
  EXPECT_GE(window.lstMonitorSalida()->count(), 1);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(env.Service().Requests().empty());
}

TEST_F(Dispensing, WindowStaysLiveButItsCommandsAreInertWhileTheDispensingWaits) {
  // The scenario delays the answer to this identifier by 1500 ms. The clicks planned at 400 ms
  // therefore fall inside the wait.
  window.txtCodigoReceta()->setText(QStringLiteral("LENTA"));
  window.show();
  bool clicked = false;
  QTimer clickMeanwhile;  // the test's own: it cannot outlive the test
  clickMeanwhile.setSingleShot(true);
  QObject::connect(&clickMeanwhile, &QTimer::timeout, [&] {
    QTest::mouseClick(window.lblDispensar(), Qt::LeftButton);
    QTest::mouseClick(window.lblPrescribirDispensar(), Qt::LeftButton);
    clicked = true;
  });
  // Started before the blocking call: the timer can fire during it only if the library's wait
  // keeps the event loop running, which the flag clicked then proves.
  clickMeanwhile.start(400);
  EXPECT_TRUE(window.Dispensar());
  EXPECT_TRUE(clicked) << "the window did not run while the library waited";
  // A click that started a command would have run it to its end inside the
  // wait: its request would be on record already.
  EXPECT_EQ(Received(env.Service(), kBatch).size(), 1u);
  EXPECT_EQ(window.lstMonitorSalida()->count(), 4);
}

// --- amounts under the user's locale ---------------------------------------------

struct LocaleCase {
  const char* name;
  QLocale::Language language;
  QLocale::Territory territory;
  const char* price;
  const char* copay;
  const char* sentPrice;
  const char* sentCopay;
};

class LocaleAmounts : public Dispensing, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LocaleAmounts, ReachTheServiceWithAPointAndNoGrouping) {
  const LocaleCase& c = GetParam();
  // Set after the window was built, so these cases also show that the window goes by the locale in
  // force when the command runs and not by the one it started with. The scope ends with the test
  // and uncovers the fixture's locale again.
  LocaleScope user(QLocale(c.language, c.territory));
  window.txtImporte()->setText(QString::fromUtf8(c.price));
  window.txtImporteAportacion()->setText(QString::fromUtf8(c.copay));
  EXPECT_TRUE(window.Dispensar());
  EXPECT_EQ(Sent("importe"), std::vector<std::string>{c.sentPrice});
  EXPECT_EQ(Sent("importeAportacion"), std::vector<std::string>{c.sentCopay});
}

// The two rows swap the roles of the boxes: in one the price is grouped, in the other the
// co-payment. Under the comma locale "12,5" leaves as "12.50".
INSTANTIATE_TEST_SUITE_P(
    Users, LocaleAmounts,
    ::testing::Values(LocaleCase{"comma", QLocale::German, QLocale::Germany, "1.234,50", "12,5", "1234.50", "12.50"},
                      LocaleCase{"point", QLocale::English, QLocale::UnitedStates, "12.50", "1,234.5", "12.50",
                                 "1234.50"}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

// What the user types under a comma locale and a point locale, and what
// reaches the wire: a text whose separators do not fit the locale is refused
// with the check's warning, left as typed, and nothing is sent.
struct WireCase {
  const char* name;
  QLocale::Language language;
  QLocale::Territory territory;
  const char* price;
  const char* sent;  // nullptr: refused
};

class AmountsOnTheWire : public Dispensing, public ::testing::WithParamInterface<WireCase> {};

TEST_P(AmountsOnTheWire, OnlyTheLocalesFormTravels) {
  const WireCase& c = GetParam();
  LocaleScope user(QLocale(c.language, c.territory));
  window.txtImporte()->setText(QString::fromUtf8(c.price));
  // A whole number without separators is valid in both locales, so only the price can cause a
  // refusal.
  window.txtImporteAportacion()->setText(QStringLiteral("1"));
  const bool done = window.Dispensar();
  if (c.sent) {
    EXPECT_TRUE(done);
    EXPECT_EQ(Sent("importe"), std::vector<std::string>{c.sent});
  } else {
    EXPECT_FALSE(done);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{"Debe introducir un valor numérico para el importe"});
    EXPECT_TRUE(window.txtImporte()->hasFocus() || !window.isVisible());
    EXPECT_TRUE(env.Service().Requests().empty()) << "a refused amount reached the service";
    // The rewrite must wait until the checks have passed; otherwise the user would no longer see
    // the text that the warning is about.
    EXPECT_EQ(window.txtImporte()->text(), QString::fromUtf8(c.price)) << "a refused amount was rewritten";
  }
}

constexpr auto kSpanish = QLocale::Spanish;
constexpr auto kSpain = QLocale::Spain;
constexpr auto kEnglishUs = QLocale::English;
constexpr auto kUnitedStates = QLocale::UnitedStates;

// The refused rows are those where dropping separators would send a wrong number. Spanish "12.50"
// would become 1250 and US "12,50" likewise, since there the sign marks groups and a group needs
// three digits. "12.3,5" and "1,23" fail for the same reason, while an ungrouped "1234,5" is
// accepted and leaves as "1234.50".
INSTANTIATE_TEST_SUITE_P(
    Locales, AmountsOnTheWire,
    ::testing::Values(WireCase{"es_decimal_comma", kSpanish, kSpain, "12,50", "12.50"},
                      WireCase{"es_grouped", kSpanish, kSpain, "1.234,50", "1234.50"},
                      WireCase{"es_two_groups", kSpanish, kSpain, "1.234.567,5", "1234567.50"},
                      WireCase{"es_ungrouped", kSpanish, kSpain, "1234,5", "1234.50"},
                      WireCase{"es_point_as_decimal", kSpanish, kSpain, "12.50", nullptr},
                      WireCase{"es_point_form", kSpanish, kSpain, "1,234.50", nullptr},
                      WireCase{"es_group_out_of_place", kSpanish, kSpain, "12.3,5", nullptr},
                      WireCase{"us_decimal_point", kEnglishUs, kUnitedStates, "12.50", "12.50"},
                      WireCase{"us_grouped", kEnglishUs, kUnitedStates, "1,234.50", "1234.50"},
                      WireCase{"us_comma_as_decimal", kEnglishUs, kUnitedStates, "12,50", nullptr},
                      WireCase{"us_comma_form", kEnglishUs, kUnitedStates, "1.234,50", nullptr},
                      WireCase{"us_group_out_of_place", kEnglishUs, kUnitedStates, "1,23", nullptr}),
    [](const ::testing::TestParamInfo<WireCase>& info) { return std::string(info.param.name); });

TEST_F(Dispensing, DeadServiceGivesTheReasonInTheOutputAndTheBox) {
  // A short time limit, because the stopped service never answers and the command has to wait it
  // out.
  env.SetInterfaceSetting("Asincrono", "PeticionTimeOut", "1");
  env.Service().Stop();
  EXPECT_FALSE(window.Dispensar());
  const std::vector<QString> lines = Lines(*window.lstMonitorSalida());
  // The same five lines as a refusal by the service, but the reason says that the dispensing is
  // unconfirmed. No answer does not prove that nothing was dispensed, so the text must not claim
  // it.
  ASSERT_EQ(lines.size(), 5u);
  const QString reason = QStringLiteral("El servicio no ha respondido a tiempo; la dispensación no está confirmada");
  EXPECT_EQ(lines[4], reason);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            QStringLiteral("Se produjeron incidencias al realizar la dispensacion:\r\n") + reason);
}

TEST_F(Dispensing, AmountBoxIsRewrittenWithTwoDecimalsWhenItLosesTheFocus) {
  struct Row {
    QLocale locale;
    const char* typed;
    const char* shown;
  };
  const Row rows[] = {
      {QLocale(QLocale::German, QLocale::Germany), "1234,5", "1.234,50"},
      {QLocale(QLocale::German, QLocale::Germany), ",5", "0,50"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "1234.5", "1,234.50"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "12,5x", "12,5x"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "", ""},
  };
  for (const Row& row : rows) {
    // One scope for each row, ended before the next begins, while the boxes stay the same: the
    // rewrite has to ask for the locale each time.
    LocaleScope user(row.locale);
    for (QLineEdit* box : {window.txtImporte(), window.txtImporteAportacion()}) {
      box->setText(QString::fromUtf8(row.typed));
      // The event is sent straight to the box, so the window need not be shown or active. The rows
      // "12,5x" and the empty text show that an entry which is no amount is left alone.
      QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(box, &focusOut);
      EXPECT_EQ(box->text(), QString::fromUtf8(row.shown)) << row.typed << " in " << Utf8(box->objectName());
    }
  }
}

// What a pharmacist types into the price and the co-payment, tabbing from one
// to the next and on to DISPENSAR: the text each box shows once left, the
// check taking it, and the number on the wire.
struct TypedCase {
  const char* name;
  QLocale::Language language;
  QLocale::Territory territory;
  const char* typed;
  const char* shown;
  const char* sent;
};

class TypedAmounts : public Dispensing, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedAmounts, AreReformattedTakenByTheCheckAndSentAsTheSameNumber) {
  const TypedCase& c = GetParam();
  LocaleScope user(QLocale(c.language, c.territory));
  // Emptied first, so that the keys alone make up the text; the fixture's "12.50" would otherwise
  // remain part of it.
  window.txtImporte()->clear();
  window.txtImporteAportacion()->clear();
  ASSERT_TRUE(KeyboardIn(window.txtImporte()));
  Type(QString::fromUtf8(c.typed));
  // Tab moves on to the co-payment and makes the price lose the focus, which triggers its rewrite.
  // The second Tab does the same for the co-payment and ends on the DISPENSAR label.
  Press(Qt::Key_Tab);
  Type(QString::fromUtf8(c.typed));
  Press(Qt::Key_Tab);

  EXPECT_EQ(window.txtImporte()->text(), QString::fromUtf8(c.shown));
  EXPECT_EQ(window.txtImporteAportacion()->text(), QString::fromUtf8(c.shown));
  // Asserted because the space bar goes to whatever has the focus; in any other widget it would be
  // typed or ignored and the later failures would mislead.
  ASSERT_EQ(Focused(), QStringLiteral("lblDispensar"));
  Press(Qt::Key_Space);
  // The success box is the proof that matters: the check ran on the rewritten text, so it accepted
  // the groups the rewrite had put in.
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La dispensación se realizó correctamente")})
      << "the check refused what the reformat wrote";
  EXPECT_EQ(Sent("importe"), std::vector<std::string>{c.sent});
  EXPECT_EQ(Sent("importeAportacion"), std::vector<std::string>{c.sent});
}

// Each text passes through two forms. Spanish "1234567,5" is shown as "1.234.567,50" on leaving
// the box and sent as "1234567.50"; the US row starts from "1234567.5" and must send the same.
INSTANTIATE_TEST_SUITE_P(
    Locales, TypedAmounts,
    ::testing::Values(TypedCase{"es_four_digits", kSpanish, kSpain, "1234,5", "1.234,50", "1234.50"},
                      TypedCase{"es_seven_digits", kSpanish, kSpain, "1234567,5", "1.234.567,50", "1234567.50"},
                      TypedCase{"es_million", kSpanish, kSpain, "1000000", "1.000.000,00", "1000000.00"},
                      TypedCase{"es_below_one", kSpanish, kSpain, "0,5", "0,50", "0.50"},
                      TypedCase{"us_four_digits", kEnglishUs, kUnitedStates, "1234.5", "1,234.50", "1234.50"},
                      TypedCase{"us_seven_digits", kEnglishUs, kUnitedStates, "1234567.5", "1,234,567.50", "1234567.50"},
                      TypedCase{"us_million", kEnglishUs, kUnitedStates, "1000000", "1,000,000.00", "1000000.00"},
                      TypedCase{"us_below_one", kEnglishUs, kUnitedStates, "0.5", "0.50", "0.50"}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// A click on a recipe command takes no focus, so the box the user was typing
// in is never left. Both amounts are rewritten all the same when they are
// sent, and the wire carries the number the boxes then show; the focus change
// that the outcome's box brings later changes nothing.
struct ClickedCase {
  const char* name;
  QLocale::Language language;
  QLocale::Territory territory;
  bool prescribe;  // PRESCRIBIR Y DISPENSAR, else DISPENSAR
  bool inCopay;    // the keyboard in the co-payment, else in the price
  const char* typed;
  const char* shown;
  const char* sent;
  const char* otherShown;  // the other box, which holds "7"
};

class ClickedAmounts : public Dispensing, public ::testing::WithParamInterface<ClickedCase> {};

TEST_P(ClickedAmounts, AreRewrittenAndSentAsTheBoxThenShowsThem) {
  const ClickedCase& c = GetParam();
  LocaleScope user(QLocale(c.language, c.territory));
  QLineEdit* typedIn = c.inCopay ? window.txtImporteAportacion() : window.txtImporte();
  QLineEdit* other = c.inCopay ? window.txtImporte() : window.txtImporteAportacion();
  typedIn->clear();
  // A valid amount that still lacks its decimals, so that the box without the keyboard also shows
  // whether it was rewritten: "7" must be sent as "7.00".
  other->setText(QStringLiteral("7"));
  std::shared_ptr<bool> accepted;
  if (c.prescribe) {
    // Prepared before the click, because the command opens the dialog and does not return until it
    // is closed. The shared flag tells afterwards whether the dialog was really met.
    accepted = OnWindow(QStringLiteral("frmPrescribirDispensar"), [](QWidget& dialog) {
      QTest::mouseClick(dialog.findChild<LabelButton*>(QStringLiteral("lblAceptar")), Qt::LeftButton);
    });
  }
  ASSERT_TRUE(KeyboardIn(typedIn));
  Type(QString::fromUtf8(c.typed));
  QWidget* command = c.prescribe ? static_cast<QWidget*>(window.lblPrescribirDispensar()) : window.lblDispensar();
  const QPoint at = command->mapTo(&window, command->rect().center());
  // Delivered to the native window instead of the label, so Qt finds the widget under the point
  // and applies its focus rule for clicks. The position has to be in window coordinates for that.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);  // as the window system delivers it

  if (c.prescribe) {
    EXPECT_TRUE(*accepted);
  } else {
    // Checked only without the dialog, which takes the focus for itself when it opens.
    EXPECT_EQ(Focused(), typedIn->objectName()) << "the click moved the focus: the rewrite at sending went untested";
  }
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("La dispensación se realizó correctamente")});
  const std::string sentTyped = c.inCopay ? "importeAportacion" : "importe";
  const std::string sentOther = c.inCopay ? "importe" : "importeAportacion";
  EXPECT_EQ(typedIn->text(), QString::fromUtf8(c.shown));
  EXPECT_EQ(Sent(sentTyped), std::vector<std::string>{c.sent});
  EXPECT_EQ(other->text(), QString::fromUtf8(c.otherShown));
  EXPECT_EQ(Sent(sentOther), std::vector<std::string>{"7.00"});

  // The outcome's box takes the focus from the box on screen.
  QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(typedIn, &focusOut);
  EXPECT_EQ(typedIn->text(), QString::fromUtf8(c.shown)) << "the window now shows another number than it sent";
}

// Sending what was typed and rewriting later would let the two drift apart. "999,995" has to
// become "1.000,00" in the box before sending, so that 1000.00 travels, and "12,345" has to travel
// as 12.35. The German price already has its group and must not get a second one.
INSTANTIATE_TEST_SUITE_P(
    FocusStillInTheBox, ClickedAmounts,
    ::testing::Values(
        ClickedCase{"es_copay_rounds_into_a_group", kSpanish, kSpain, false, true, "999,995", "1.000,00", "1000.00",
                    "7,00"},
        ClickedCase{"es_price_gets_its_group", kSpanish, kSpain, false, false, "1234,5", "1.234,50", "1234.50", "7,00"},
        ClickedCase{"es_price_below_one", kSpanish, kSpain, false, false, ",5", "0,50", "0.50", "7,00"},
        ClickedCase{"es_copay_half_rounds_up", kSpanish, kSpain, false, true, "12,345", "12,35", "12.35", "7,00"},
        ClickedCase{"de_price_grouped_already", QLocale::German, QLocale::Germany, false, false, "1.234,5", "1.234,50",
                    "1234.50", "7,00"},
        ClickedCase{"us_copay_rounds_into_a_group", kEnglishUs, kUnitedStates, false, true, "999.995", "1,000.00",
                    "1000.00", "7.00"},
        ClickedCase{"es_prescribe_copay", kSpanish, kSpain, true, true, "999,995", "1.000,00", "1000.00", "7,00"},
        ClickedCase{"es_prescribe_price", kSpanish, kSpain, true, false, "1234,5", "1.234,50", "1234.50", "7,00"}),
    [](const ::testing::TestParamInfo<ClickedCase>& info) { return std::string(info.param.name); });

// --- prescribe and dispense -------------------------------------------------------

struct PrescribeCase {
  const char* name;
  // Index in the regime box; the service receives the same number as text.
  int regime;
  // Chosen by its text because the code sent is not the position in the box, which has only four
  // entries while "Efectos y accesorios" is sent as 5.
  const char* type;
  const char* formula;
  const char* sentRegime;
  const char* sentType;
};

class Prescribe : public Dispensing, public ::testing::WithParamInterface<PrescribeCase> {};

TEST_P(Prescribe, TheDialogsChoicesReachTheService) {
  const PrescribeCase& c = GetParam();
  // Leftovers of an earlier recipe, set so that the command can be seen to clear them.
  window.lblRegimen()->setText(QStringLiteral("Activo"));
  window.lblVisado()->setText(QStringLiteral("Visada"));
  // Has to be in place before the command, which blocks while the dialog is open. Nothing else
  // would press ACEPTAR.
  auto ran = OnWindow(QStringLiteral("frmPrescribirDispensar"), [&](QWidget& dialog) {
    dialog.findChild<QComboBox*>(QStringLiteral("cmbRegimen"))->setCurrentIndex(c.regime);
    auto* type = dialog.findChild<QComboBox*>(QStringLiteral("cmbTipo"));
    // The type comes before the formula: the formula box is enabled only for "Formula magistral",
    // and changing to another type empties it.
    type->setCurrentIndex(type->findText(QString::fromUtf8(c.type)));
    if (*c.formula) dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtFormula"))->setPlainText(QString::fromUtf8(c.formula));
    QTest::mouseClick(dialog.findChild<LabelButton*>(QStringLiteral("lblAceptar")), Qt::LeftButton);
  });

  EXPECT_TRUE(window.PrescribirYDispensar());

  EXPECT_TRUE(*ran);
  EXPECT_EQ(window.txtCodigoReceta()->text(), QString());
  EXPECT_EQ(window.lblRegimen()->text(), QString());
  EXPECT_EQ(window.lblVisado()->text(), QString());
  EXPECT_EQ(window.lblFPrescripcion()->text(), Today("dd/MM/yyyy"));
  // The test never touches the prescriber box, so this is the value the dialog opens with.
  EXPECT_EQ(Sent("codColegiadoPrescriptor"), std::vector<std::string>{"4803752"});
  EXPECT_EQ(Sent("regimenReceta"), std::vector<std::string>{c.sentRegime});
  EXPECT_EQ(Sent("tipoPrescripcion"), std::vector<std::string>{c.sentType});
  // The line break inside the formula must arrive as it was entered.
  EXPECT_EQ(Sent("nombreFormula"), std::vector<std::string>{c.formula});
  EXPECT_EQ(Sent("fechaPrescripcion"), std::vector<std::string>{Utf8(Today("yyyyMMdd"))});
  EXPECT_EQ(Sent("fechaDispensacion"), std::vector<std::string>{Utf8(Today("yyyyMMdd"))});
  EXPECT_EQ(Sent("TIS"), std::vector<std::string>{"123456789012"});
  // Sent, but empty, because a new prescription has no identifier yet. The one listed below starts
  // with ITP, so it cannot be the identifier that was in the window before.
  EXPECT_EQ(Sent("idPrescripcion"), std::vector<std::string>{""});
  const auto lines = Lines(*window.lstMonitorSalida());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ITP"))) << Utf8(lines[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Prescribe,
    ::testing::Values(PrescribeCase{"pensioner_accessories", 1, "Efectos y accesorios", "", "1", "5"},
                      PrescribeCase{"worker_formula_over_lines", 0, "Formula magistral", "Línea uno\nLínea dos", "0", "3"}),
    [](const ::testing::TestParamInfo<PrescribeCase>& info) { return std::string(info.param.name); });

TEST_F(Dispensing, PrescribeCancelledWarnsAboutThePrescriberFirstThenTheRegime) {
  // Two passes over the same cancelled dialog. The first finds no prescriber and complains about
  // that; the second has one left in the window, gets past that check and stops at the regime,
  // which cancelling leaves unset.
  for (const char* expected : {"Debe introducir el código del colegiado prescriptor", "El introducir el régimen de la receta"}) {
    boxes.Clear();
    // Filled again on each pass, because the command empties it even when it ends in a warning.
    window.txtCodigoReceta()->setText(QStringLiteral("20240001"));
    auto ran = OnWindow(QStringLiteral("frmPrescribirDispensar"), [](QWidget& dialog) {
      QTest::mouseClick(dialog.findChild<LabelButton*>(QStringLiteral("lblCancelar")), Qt::LeftButton);
    });
    EXPECT_FALSE(window.PrescribirYDispensar());
    EXPECT_TRUE(*ran);
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8(expected)});
    EXPECT_EQ(window.txtCodigoReceta()->text(), QString());
    EXPECT_EQ(window.lblFPrescripcion()->text(), Today("dd/MM/yyyy"));
    // An earlier ACEPTAR leaves a prescriber behind, never reset.
    window.strCodigoColegiado = QStringLiteral("4803752");
  }
  EXPECT_TRUE(env.Service().Requests().empty());
}

TEST_F(Dispensing, PrescribeChecksTheRecipeBeforeTheDialog) {
  window.cmbProducto()->setCurrentIndex(0);
  window.txtCodigoReceta()->setText(QStringLiteral("20240001"));
  // No handler waits for the dialog here, so the product check has to stop the command before it
  // opens. The identifier is emptied and the date set all the same, which shows that both happen
  // ahead of the checks.
  EXPECT_FALSE(window.PrescribirYDispensar());
  EXPECT_EQ(boxes.Texts(), std::vector<QString>{QStringLiteral("Debe introducir el producto a dispensar")});
  EXPECT_EQ(window.txtCodigoReceta()->text(), QString());
  EXPECT_EQ(window.lblFPrescripcion()->text(), Today("dd/MM/yyyy"));
}

// --- the dialog on its own --------------------------------------------------------

TEST_F(Dispensing, DialogOpensPresetAndTheTypeRuleEmptiesTheFormula) {
  // Neither this prescriber nor the regime set next shows up in the new dialog: it opens with its
  // own presets instead of the window's values.
  window.strCodigoColegiado = QStringLiteral("999");
  window.intRegimen = 1;
  PrescribeDialog dialog(window);
  auto* prescriber = dialog.findChild<QLineEdit*>(QStringLiteral("txtColegiado"));
  auto* regime = dialog.findChild<QComboBox*>(QStringLiteral("cmbRegimen"));
  auto* type = dialog.findChild<QComboBox*>(QStringLiteral("cmbTipo"));
  auto* formula = dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtFormula"));
  EXPECT_EQ(prescriber->text(), QStringLiteral("4803752"));
  EXPECT_EQ(prescriber->maxLength(), 20);
  EXPECT_EQ(regime->currentText(), QStringLiteral("Activo\\Trabajador"));
  EXPECT_EQ(type->currentText(), QStringLiteral("Especialidad farmaceútica"));
  EXPECT_FALSE(formula->isEnabled());
  EXPECT_EQ(type->count(), 4);

  type->setCurrentIndex(type->findText(QStringLiteral("Formula magistral")));
  EXPECT_TRUE(formula->isEnabled());
  // Longer than allowed on purpose. QPlainTextEdit has no length limit of its own, so the cut from
  // 150 to 100 characters is the dialog's doing and covers text set from code too.
  formula->setPlainText(QString(150, u'x'));
  EXPECT_EQ(formula->toPlainText().size(), 100);
  // Leaving "Formula magistral" must disable the box and also empty it, or a formula no longer
  // visible as a choice would be sent with another type.
  type->setCurrentIndex(type->findText(QStringLiteral("Principio activo")));
  EXPECT_FALSE(formula->isEnabled());
  EXPECT_EQ(formula->toPlainText(), QString());

  dialog.show();
  auto* accept = dialog.findChild<LabelButton*>(QStringLiteral("lblAceptar"));
  // Two refused attempts in a row: first a blank prescriber, then a valid one with a formula of
  // blanks. Each gives one warning and keeps the dialog open, and both warnings are compared
  // together afterwards.
  prescriber->setText(QStringLiteral("   "));
  QTest::mouseClick(accept, Qt::LeftButton);
  prescriber->setText(QStringLiteral("12345"));
  type->setCurrentIndex(type->findText(QStringLiteral("Formula magistral")));
  formula->setPlainText(QStringLiteral("  "));
  QTest::mouseClick(accept, Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), (std::vector<QString>{QStringLiteral("Debe introducir el código de colegiado"),
                                                 QStringLiteral("Debe introducir la fórmula magistral")}));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(window.strCodigoColegiado, QStringLiteral("999"));  // nothing written yet

  // Changing the type clears the blank formula and lifts the demand for one, so the next click is
  // accepted. Only then are the choices written to the window, with type 2 and an empty formula.
  type->setCurrentIndex(type->findText(QStringLiteral("Principio activo")));
  regime->setCurrentIndex(1);
  QTest::mouseClick(accept, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(window.strCodigoColegiado, QStringLiteral("12345"));
  EXPECT_EQ(window.intRegimen, 1);
  EXPECT_EQ(window.intTipoPrescripcion, 2);
  EXPECT_EQ(window.strFormulaMagistral, QString());
}

TEST_F(Dispensing, DialogLabelsTurnYellowUnderTheMouse) {
  PrescribeDialog dialog(window);
  dialog.show();
  auto* accept = dialog.findChild<LabelButton*>(QStringLiteral("lblAceptar"));
  auto* cancel = dialog.findChild<LabelButton*>(QStringLiteral("lblCancelar"));
  // Moving straight from one label to the other must turn the first white again, so that no more
  // than one is yellow. Hovering over the dialog itself checks that leaving a label is enough,
  // without entering another.
  HoverOver(accept);
  EXPECT_EQ(accept->TextColour(), QColor(255, 255, 0));
  EXPECT_EQ(cancel->TextColour(), QColor(255, 255, 255));
  HoverOver(cancel);
  EXPECT_EQ(accept->TextColour(), QColor(255, 255, 255));
  EXPECT_EQ(cancel->TextColour(), QColor(255, 255, 0));
  HoverOver(&dialog);
  EXPECT_EQ(cancel->TextColour(), QColor(255, 255, 255));
}

}  // namespace
}  // namespace dorvale::testing
