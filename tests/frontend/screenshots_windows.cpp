// The windows of dispensing, the pending list, the results and the test
// window, each in the states a reviewer wants to see, against the sample
// patient of the test service's default scenario.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "frontend/label_button.h"
#include "frontend/list_window.h"
#include "frontend/main_window.h"
#include "frontend/prescribe_dialog.h"
#include "frontend/results_window.h"
#include "frontend/test_window.h"
#include "frontend_fixture.h"
#include "screenshots.h"
#include "window_driver.h"

#include <cstdio>

namespace dorvale::shots {
namespace {

// Shared by the main window and the test window, so both ask for the same patient.
const QString kPatientTis = QStringLiteral("1234567890123456");

// Uses two separate dialogs, so that the first picture shows the untouched state and the second
// starts from it too. The fields are reached by object name: findChild gives null for an unknown
// one, so these names must match the dialog's.
void PrescribeDialogs(MainWindow& main, const QString& folder) {
  PrescribeDialog opened(main);
  Save(opened, folder, QStringLiteral("prescribe-dialog"));
  PrescribeDialog formula(main);
  auto* type = formula.findChild<QComboBox*>(QStringLiteral("cmbTipo"));
  type->setCurrentIndex(type->findText(QStringLiteral("Formula magistral")));
  formula.findChild<QComboBox*>(QStringLiteral("cmbRegimen"))->setCurrentIndex(1);
  formula.findChild<QPlainTextEdit*>(QStringLiteral("txtFormula"))
      ->setPlainText(QStringLiteral("Vaselina salicílica al 10%\n100 g"));
  Save(formula, folder, QStringLiteral("prescribe-dialog-formula"));
}

// Pictures the list for current and then for future prescriptions. A list that fails to load gets
// no picture, and if the first fails the function ends before the option in the main window is
// touched.
void ListWindows(MainWindow& main, const QString& folder) {
  ListWindow list(main);
  if (!list.Cargar()) return;
  QTreeWidget* rows = list.lstPrescripciones();
  // With two rows or more, both are ticked and the second is also selected, so one picture shows a
  // ticked row with and without the selection. A shorter list is saved as loaded.
  if (rows->topLevelItemCount() > 1) {
    rows->topLevelItem(0)->setCheckState(0, Qt::Checked);
    rows->topLevelItem(1)->setCheckState(0, Qt::Checked);
    rows->setCurrentItem(rows->topLevelItem(1));
  }
  Save(list, folder, QStringLiteral("list-current"));
  list.close();

  // Chosen before the second list is built and loaded, and set back at the end so that the later
  // steps start from the current prescriptions.
  main.optFuturo()->click();
  ListWindow future(main);
  if (future.Cargar()) Save(future, folder, QStringLiteral("list-future"));
  future.close();
  main.optActuales()->click();
}

void ResultsWindows(MainWindow& main, const QString& folder) {
  const std::pair<const char*, QString> states[] = {
      {"results-ok", QStringLiteral("OK")},
      {"results-incidences", QStringLiteral(" Dispensación realizada correctamente\r\n Dispensación realizada "
                                            "correctamente\r\n El producto no se puede dispensar\r\n")},
  };
  for (const auto& [name, text] : states) {
    // The text reaches the results window through this member of the main window, so it is set
    // before the window is built.
    main.strResultados = text;
    ResultsWindow results(main);
    Save(results, folder, QString::fromLatin1(name));
  }
}

// The service gone: a batch and a single dispensing show the reason the
// shipped settings give the internal answer.
void ServiceDown(MainWindow& main, testing::FrontendEnvironment& environment, const QString& folder) {
  // The list is loaded while the service still runs, as its rows are needed for the batch. Two of
  // them are ticked, so fewer than two rows end the function with no picture.
  ListWindow list(main);
  if (!list.Cargar() || list.lstPrescripciones()->topLevelItemCount() < 2) return;
  list.show();
  list.lstPrescripciones()->topLevelItem(0)->setCheckState(0, Qt::Checked);
  list.lstPrescripciones()->topLevelItem(1)->setCheckState(0, Qt::Checked);
  // This setting and the stopped service are not put back here, which is why the caller runs this
  // function last.
  environment.SetInterfaceSetting("Asincrono", "PeticionTimeOut", "1");
  environment.Service().Stop();
  // Registered before the click that opens the results window. The handler saves the picture and
  // then accepts the window, and shown tells afterwards whether it ran at all.
  auto shown = testing::OnWindow(QStringLiteral("frmResultados"), [&](QWidget& results) {
    Save(results, folder, QStringLiteral("results-service-down"));
    results.findChild<LabelButton*>(QStringLiteral("lblAceptar"))->clicked();
  });
  list.lblAceptar()->clicked();
  if (!*shown) std::fprintf(stderr, "no results window with the service down\n");

  main.txtCodigoReceta()->setText(QStringLiteral("20240001"));
  main.cmbProducto()->setCurrentIndex(main.cmbProducto()->findText(QStringLiteral("Diazepan")));
  main.txtNEnvases()->setText(QStringLiteral("1"));
  main.txtImporte()->setText(QStringLiteral("12.50"));
  main.txtImporteAportacion()->setText(QStringLiteral("1.25"));
  main.Dispensar();
  Save(main, folder, QStringLiteral("main-service-down"));
}

// Dispenses twice before the single picture, so that the window shows what both attempts left in
// it. The second attempt sets only the code and the product.
void MainAfterDispensing(MainWindow& main, const QString& folder) {
  main.txtCodigoReceta()->setText(QStringLiteral("20240001"));
  main.cmbProducto()->setCurrentIndex(main.cmbProducto()->findText(QStringLiteral("Diazepan")));
  main.txtNEnvases()->setText(QStringLiteral("2"));
  main.txtImporte()->setText(QStringLiteral("12.50"));
  main.txtImporteAportacion()->setText(QStringLiteral("1.25"));
  main.Dispensar();
  main.txtCodigoReceta()->setText(QStringLiteral("20240003"));
  main.cmbProducto()->setCurrentIndex(main.cmbProducto()->findText(QStringLiteral("NoVale")));
  main.Dispensar();
  Save(main, folder, QStringLiteral("main-after-dispensing"));
}

// Needs no main window. If Iniciar fails there is no picture, and if the query gives no rows the
// second picture shows the window without a dispensing.
void TestWindows(const QString& folder) {
  TestWindow window;
  if (!window.Iniciar()) return;
  Save(window, folder, QStringLiteral("test-window-start"));
  window.chkDepuracion()->setChecked(true);
  window.txtTIS()->setText(kPatientTis);
  window.RecuperarPrescripciones();
  QTreeWidget* rows = window.lstPrescripciones();
  if (rows->topLevelItemCount() > 0) {
    rows->setCurrentItem(rows->topLevelItem(0));
    // Selecting a row in code does not emit itemClicked, which Qt sends only for a mouse click, so
    // the signal is emitted by hand to run what hangs on it.
    emit rows->itemClicked(rows->topLevelItem(0), 0);
    window.cmbEnvases()->setCurrentIndex(2);
    window.txtImporte()->setText(QStringLiteral("12.50"));
    window.txtImporteAportacion()->setText(QStringLiteral("1.25"));
    window.cmdDispensar()->click();
  }
  Save(window, folder, QStringLiteral("test-window-dispensed"));
  window.close();
}

}  // namespace

// Fills in the patient first, because the steps share this one main window and each leaves its
// changes in it. ServiceDown comes last since it stops the service that the others need.
void WriteWindowScreenshots(MainWindow& main, testing::FrontendEnvironment& environment, const QString& folder) {
  main.txtNombre()->setText(QStringLiteral("PACIENTE DE PRUEBA"));
  main.txtTIS()->setText(kPatientTis);
  PrescribeDialogs(main, folder);
  ListWindows(main, folder);
  ResultsWindows(main, folder);
  MainAfterDispensing(main, folder);
  TestWindows(folder);
  ServiceDown(main, environment, folder);
}

}  // namespace dorvale::shots
