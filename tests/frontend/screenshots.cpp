// dorvale-screenshots <folder>: starts the front end's windows against the
// real modules and the local test service on the offscreen platform and
// writes one PNG per window state into <folder>.
#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QLayout>
#include <QShowEvent>
#include <QTest>
#include <QAbstractItemView>

#include <algorithm>

#include "frontend/label_button.h"
#include "frontend/look.h"
#include "frontend/patient_type_dialog.h"
#include "frontend/main_window.h"
#include "frontend/message_service.h"
#include "frontend_fixture.h"

namespace dorvale::shots {

void Save(QWidget& window, const QString& folder, const QString& name) {
  window.ensurePolished();
  if (!window.isVisible()) window.show();
  QCoreApplication::processEvents();
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  if (!window.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

void SaveWithList(QWidget& window, QComboBox& combo, const QString& folder, const QString& name) {
  window.ensurePolished();
  if (!window.isVisible()) window.show();
  QCoreApplication::processEvents();
  // The open list is a popup window of its own, which the offscreen platform
  // cannot raise or give the keyboard: it is painted unshown, laid under the
  // box as the drop-down opens it.
  QAbstractItemView& list = *combo.view();
  QWidget& popup = *list.window();
  popup.ensurePolished();
  const int rows = combo.count();
  popup.resize(combo.width(), list.sizeHintForRow(0) * rows + 2 * popup.contentsMargins().top() + 4);
  if (popup.layout()) popup.layout()->activate();
  QPixmap picture = window.grab();
  const QPoint at = combo.mapTo(&window, QPoint(0, combo.height()));
  const int height = std::max(picture.height(), at.y() + popup.height());
  QPixmap canvas(picture.width(), height);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.drawPixmap(0, 0, picture);
  painter.drawPixmap(at, popup.grab());
  painter.end();
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  if (!canvas.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

}  // namespace dorvale::shots

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dorvale::look::MapNamedFaces();
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  dorvale::testing::FrontendEnvironment environment;
  dorvale::testing::BoxRecorder boxes;
  dorvale::MainWindow::SetListWindowOpener([](dorvale::MainWindow&) {});
  dorvale::MainWindow window;
  dorvale::shots::Save(window, folder, QStringLiteral("main-start"));

  // The test shortcut: a patient in the window, recipe and output enabled.
  window.txtNombre()->setText(QStringLiteral("GARCIA LOPEZ MARIA"));
  window.txtTIS()->setText(QStringLiteral("1234567890123456"));
  dorvale::shots::Save(window, folder, QStringLiteral("main-patient"));

  // A picked prescription, the service's answer in the output list, DISPENSAR under the mouse.
  window.txtCodigoReceta()->setText(QStringLiteral("20240001"));
  window.cmbProducto()->setCurrentText(QStringLiteral("Diazepan"));
  window.lblFPrescripcion()->setText(QStringLiteral("01/03/2024"));
  window.txtNEnvases()->setText(QStringLiteral("2"));
  window.txtImporte()->setText(QStringLiteral("12.50"));
  window.txtImporteAportacion()->setText(QStringLiteral("5.00"));
  window.lblRegimen()->setText(QStringLiteral("Activo"));
  window.lblVisado()->setText(QStringLiteral("No necesita"));
  window.lstMonitorSalida()->addItem(QStringLiteral("Dispensación realizada correctamente"));
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), window.lblDispensar()->mapToGlobal(QPointF(2, 2)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window.lblDispensar(), &move);
  dorvale::shots::Save(window, folder, QStringLiteral("main-recipe-hover"));

  // The keyboard tabbed on from the co-payment: DISPENSAR has the focus.
  QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), window.mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&window, &away);
  window.activateWindow();
  window.txtImporteAportacion()->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  QTest::keyClick(window.txtImporteAportacion(), Qt::Key_Tab);
  dorvale::shots::Save(window, folder, QStringLiteral("main-keyboard-on-dispensar"));
  window.txtCodigoReceta()->setFocus(Qt::OtherFocusReason);

  // The product list open, on the window's ground.
  dorvale::shots::SaveWithList(window, *window.cmbProducto(), folder, QStringLiteral("main-product-list-open"));

  // Future prescriptions chosen: both option circles visible on the ground.
  window.optFuturo()->click();
  dorvale::shots::Save(window, folder, QStringLiteral("main-future-chosen"));
  window.optActuales()->click();

  // Reading: the busy bar runs.
  window.prgBusy()->setValue(45);
  window.prgBusy()->show();
  dorvale::shots::Save(window, folder, QStringLiteral("main-reading"));
  window.prgBusy()->hide();

  dorvale::PatientTypeDialog patientType(window);
  dorvale::shots::Save(patientType, folder, QStringLiteral("patient-type-dialog"));
  patientType.hide();

  // The boxes of the message service, as the user sees them.
  const std::pair<QMessageBox::Icon, QString> kinds[] = {
      {QMessageBox::Question,
       QStringLiteral("Si quiere recuperar los datos del paciente, inserte la tarjeta en el lector y pulse 'Aceptar'")},
      {QMessageBox::Critical,
       QStringLiteral("32018 Se ha excedido el tiempo máximo de espera para leer los datos de la tarjeta")},
      // The start-up refusal of a program folder others can write.
      {QMessageBox::Critical,
       QStringLiteral("No se puede usar la aplicación: Permiso denegado: la carpeta /opt/velmora la pueden modificar "
                      "otros usuarios (permisos 0777). Instálela en una carpeta que solo pueda modificar su usuario.")},
  };
  int n = 0;
  for (const auto& [icon, text] : kinds) {
    QMessageBox box(icon, QStringLiteral("Velmora"), text);
    box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    if (icon == QMessageBox::Question) box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // A box fixes its size as it is shown, which the offscreen platform
    // cannot pass on to a window: it is shown inside a plain frame instead.
    QWidget frame;
    box.setParent(&frame, Qt::Widget);
    frame.resize(1000, 400);
    frame.show();
    box.show();
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(QStringLiteral("box-%1.png").arg(++n));
    if (!box.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
    box.hide();
    box.setParent(nullptr);  // the box is the loop's own, not the frame's
  }
  dorvale::shots::WriteWindowScreenshots(window, environment, folder);
  return 0;
}
