/*
 * Runs the main window's start state, highlighting, busy bar, card reading and exit. A card read
 * or the test icon puts a name and a TIS into their boxes; the change signal of those boxes
 * enables the recipe and output frames, and the list window is then opened for that patient.
 * strLector is cleared before each read, so it never carries the reader of an earlier card.
 * Leaving goes through one confirmation, which emits a signal and does not end the program itself.
 */
#include "frontend/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <optional>
#include <utility>

#include "frontend/card_read.h"
#include "frontend/label_button.h"
#include "frontend/library_call.h"
#include "frontend/library_objects.h"
#include "frontend/list_window.h"
#include "frontend/look.h"
#include "frontend/message_service.h"
#include "frontend/products.h"
#include "frontend/results_window.h"
#include "frontend/version.h"
#include "platform/automation.h"
#include "platform/error.h"

namespace dorvale {
namespace {

// Holds the one opener shared by all main windows. It starts empty, which means the real list
// window is opened.
MainWindow::ListWindowOpener& ListOpener() {
  static MainWindow::ListWindowOpener opener;
  return opener;
}

}  // namespace

// BuildControls has to come first, because everything after it dereferences the controls it
// creates.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmDemo"));
  setWindowTitle(QStringLiteral("Velmora"));
  BuildControls();
  look::Apply(*this);
  PutOut({lblDispensar_, lblPrescribirDispensar_, lblSalir_});

  // Start state: no patient.
  prgBusy_->setRange(0, 100);
  prgBusy_->hide();
  tmrProgress_->setInterval(400);
  // setChecked does not emit clicked, so ActualizarTipoPrescripciones does not run here;
  // intTipoPrescripciones already starts at 0, the value for current prescriptions.
  optActuales_->setChecked(true);
  fraReceta_->setEnabled(false);
  fraMonitorSalida_->setEnabled(false);

  lblVersion_->setText(VersionLabel());
  // The empty first entry gives LimpiarDatos an index 0 that means no product. At the start
  // nothing is selected at all (-1).
  cmbProducto_->addItem(QString());
  cmbProducto_->addItems(ProductNames());
  cmbProducto_->setCurrentIndex(-1);

  // The size is fixed only after the version and product names are in, since they count towards
  // the size the layout asks for.
  adjustSize();
  setFixedSize(size());
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

// Sees the events of the frame and the two amount boxes before they do. The base class returns
// false, so the event still reaches its widget; the cast holds because both boxes are line edits.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fraReceta_ && event->type() == QEvent::MouseMove) QuitarResaltado();
  if (event->type() == QEvent::FocusOut && (watched == txtImporte_ || watched == txtImporteAportacion_))
    ReformatearImporte(static_cast<QLineEdit*>(watched));
  return QWidget::eventFilter(watched, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  QuitarResaltado();
  QWidget::mouseMoveEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A window-manager close (Alt+F4, a taskbar's "Close") is a request to
  // leave like SALIR: the window never goes away while the program runs on.
  event->ignore();
  // During a library call the close request is dropped without a question, as a click on SALIR is.
  if (!LibraryCallScope::Active()) ConfirmarSalida();
}

void MainWindow::QuitarResaltado() { PutOut({lblDispensar_, lblPrescribirDispensar_, lblSalir_}); }

// Clearing the name or TIS also disables the recipe and output frames, through
// HabilitarDatosReceta. Without blnNombreYTis the patient stays and only the recipe is emptied.
void MainWindow::LimpiarDatos(bool blnNombreYTis) {
  // Each step on its own: one that fails leaves the others to be done.
  auto step = [](auto&& action) {
    try {
      action();
    } catch (...) {
    }
  };
  if (blnNombreYTis) {
    step([&] { txtNombre_->clear(); });
    step([&] { txtTIS_->clear(); });
    step([&] { strLector.clear(); });
  }
  step([&] { txtCodigoReceta_->clear(); });
  step([&] { lblRegimen_->clear(); });
  step([&] { lblVisado_->clear(); });
  step([&] { txtNEnvases_->clear(); });
  step([&] { txtImporte_->clear(); });
  step([&] { txtImporteAportacion_->clear(); });
  step([&] { lblFPrescripcion_->clear(); });
  step([&] { cmbProducto_->setCurrentIndex(0); });
}

// The text travels through the shared strResultados, so it must be stored before the window opens.
// Errors are dropped, and the returned QVariant is invalid in every case.
QVariant MainWindow::MostrarResultadosDispensaciones(const QString& text) {
  try {
    strResultados = text;
    ShowResultsWindow(*this);
  } catch (...) {
  }
  return {};
}

// Runs on each change of either box. When a card fills the name first, the frames stay disabled
// until the TIS follows; blanks alone do not count as a patient.
void MainWindow::HabilitarDatosReceta() {
  bool patient = !txtNombre_->text().trimmed().isEmpty() && !txtTIS_->text().trimmed().isEmpty();
  fraReceta_->setEnabled(patient);
  fraMonitorSalida_->setEnabled(patient);
}

void MainWindow::MostrarOcupado(bool blnOcupado) {
  if (blnOcupado) {
    prgBusy_->setValue(0);
    prgBusy_->show();
    tmrProgress_->start();
  } else {
    tmrProgress_->stop();
    prgBusy_->hide();
  }
}

void MainWindow::AvanzarProgreso() {
  int v = prgBusy_->value() + 5;
  // The bar shows activity, not a measured share: it climbs in steps of 5 to 100, and the next
  // tick (105) starts again at 0. One round takes 21 ticks of 400 ms, or 8.4 seconds.
  prgBusy_->setValue(v > 100 ? 0 : v);
}

void MainWindow::ActualizarTipoPrescripciones() { intTipoPrescripciones = optFuturo_->isChecked() ? 1 : 0; }

MainWindow::ListWindowOpener MainWindow::SetListWindowOpener(ListWindowOpener opener) {
  return std::exchange(ListOpener(), std::move(opener));
}

// The dorvale:: prefix is needed because this member hides the free function of the same name.
void MainWindow::ShowListWindow() {
  if (const ListWindowOpener& opener = ListOpener()) return opener(*this);
  dorvale::ShowListWindow(*this);
}

void MainWindow::OnTarjetaClicked() {
  if (!msg::Question(QStringLiteral(
          "Si quiere recuperar los datos del paciente, inserte la tarjeta en el lector y pulse 'Aceptar'")))
    return;
  try {
    // LeerTarjeta reports its own failure and returns false, in which case no list is opened.
    if (LeerTarjeta()) ShowListWindow();
  } catch (...) {
    // A list window that closed itself (364) and every other error of this step.
  }
}

// The test patient is entered before the question, so it stays in the window even when the user
// declines.
void MainWindow::OnTarjeta2Clicked() {
  txtTIS_->setText(QStringLiteral("10"));
  txtNombre_->setText(QStringLiteral("XX"));
  if (!msg::Question(QStringLiteral("Se quiere recuperar los datos del TIS indicado, pulse 'Aceptar'"))) return;
  try {
    strLector.clear();
    ShowListWindow();
  } catch (...) {
  }
}

void MainWindow::OnBuscarPrescripcionesClicked() {
  try {
    ShowListWindow();
  } catch (const platform::Error& error) {
    // Error 364 only means the list window closed itself with nothing to list, so it is not shown
    // as a failure.
    if (error.Number != platform::err::kObjectWasUnloaded) msg::Plain(QString::fromStdString(error.Description));
  } catch (const std::exception& error) {
    msg::Plain(QString::fromUtf8(error.what()));
  }
}

// Hiding the window does not end the program, since main turns off quitting on the last closed
// window; the signal does.
void MainWindow::ConfirmarSalida() {
  if (!msg::Confirm(QStringLiteral("¿Está seguro que desea salir de la aplicación?"))) return;
  hide();
  emit exitRequested();
}

// Any failure is kept in a variable until the busy bar is gone, the boxes are writable and the
// library objects have been let go; only then does the error box open.
bool MainWindow::LeerTarjeta() {
  bool read = false;
  objectsOfLastRead_.clear();
  std::optional<platform::Error> failure;
  platform::ObjectRef argument;
  std::optional<LecturaTarjeta> card;
  bool busy = false;
  try {
    strLector.clear();
    argument = Crear("Initiator.CArgument");
    card.emplace();
    objectsOfLastRead_ = card->Objetos();
    // The argument goes to the front of the watched list, which then covers both it and the
    // reader's objects.
    objectsOfLastRead_.insert(objectsOfLastRead_.begin(), argument);
    PonerUsuario(argument);
    MostrarOcupado(true);
    busy = true;
    txtNombre_->setReadOnly(true);
    txtTIS_->setReadOnly(true);
    // A refused read is raised as an error, so it takes the same path through the catch and the
    // clean-up as a thrown one.
    if (!card->Leer(argument)) platform::Raise(card->NumeroError(), "LeerTarjeta", card->DescripcionError().toStdString());
    MostrarTarjeta(argument);
    read = true;
  } catch (const platform::Error& error) {
    failure = error;
  } catch (const std::exception& error) {
    failure = platform::Error(platform::err::kPathFileAccess, error.what());
  }
  if (busy) MostrarOcupado(false);
  txtNombre_->setReadOnly(false);
  txtTIS_->setReadOnly(false);
  card.reset();
  argument.reset();
  if (failure) msg::ErrorBox(failure->Number, QString::fromStdString(failure->Description));
  return read;
}

void MainWindow::MostrarTarjeta(const platform::ObjectRef& argument) {
  txtNombre_->setText(Leer(argument, "TitularTarjeta"));
  txtTIS_->setText(Leer(argument, "TIS"));
  strLector = Leer(argument, "Lector");
}

// Reads a card from its stripe text. It returns false both when the library declines and when
// anything throws, and in neither case shows a message.
bool MainWindow::LeerTarjetaBM(const QString& strLecturaBM) {
  bool read = false;
  objectsOfLastRead_.clear();
  platform::ObjectRef argument, errorItem, card;
  try {
    strLector.clear();
    argument = Crear("Initiator.CArgument");
    errorItem = Crear("Initiator.CErrorItem");
    card = Crear("Initiator.CCardBM");
    objectsOfLastRead_ = {argument, errorItem, card};
    MostrarOcupado(true);
    txtNombre_->setReadOnly(true);
    txtTIS_->setReadOnly(true);
    bool filled = false;
    {
      // The scope spans the library call alone; while it is active, the window's commands and
      // close requests are ignored.
      LibraryCallScope call;
      filled = card->Call("GetCardDataBM", strLecturaBM.toStdString(), argument, errorItem).ToBool();
    }
    if (filled) {
      MostrarTarjeta(argument);
      read = true;
    }
  } catch (...) {
    // A stripe read reports nothing.
  }
  MostrarOcupado(false);
  txtNombre_->setReadOnly(false);
  txtTIS_->setReadOnly(false);
  return read;
}

}  // namespace dorvale
