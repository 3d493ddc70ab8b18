#include "frontend/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <optional>
#include <utility>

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

MainWindow::ListWindowOpener& ListOpener() {
  static MainWindow::ListWindowOpener opener;
  return opener;
}

// A text box's limit holds for what the user types; text the program puts
// there (a card's TIS, a picked prescription, a reformatted amount) is kept
// whole. While the user edits, an edit that leaves the text longer than the
// limit and longer than it was is refused. The program's own texts always
// pass, so the box's input stays valid and Qt undoes a refused edit.
class LimitedTextBox : public QLineEdit {
 public:
  LimitedTextBox(int limit, QWidget* parent) : QLineEdit(parent) { setValidator(new Limit(limit, *this)); }

 protected:
  void keyPressEvent(QKeyEvent* event) override { AsUser([&] { QLineEdit::keyPressEvent(event); }); }
  void inputMethodEvent(QInputMethodEvent* event) override { AsUser([&] { QLineEdit::inputMethodEvent(event); }); }
  void dropEvent(QDropEvent* event) override { AsUser([&] { QLineEdit::dropEvent(event); }); }
  void contextMenuEvent(QContextMenuEvent* event) override { AsUser([&] { QLineEdit::contextMenuEvent(event); }); }

 private:
  class Limit : public QValidator {
   public:
    Limit(int limit, LimitedTextBox& box) : QValidator(&box), limit_(limit), box_(box) {}
    State validate(QString& input, int&) const override {
      const qsizetype before = box_.lengthBeforeUserEdit_;
      return before >= 0 && input.size() > limit_ && input.size() > before ? Invalid : Acceptable;
    }

   private:
    int limit_;
    LimitedTextBox& box_;
  };

  template <class Edit>
  void AsUser(Edit edit) {
    const qsizetype outer = std::exchange(lengthBeforeUserEdit_, text().size());
    edit();
    lengthBeforeUserEdit_ = outer;
  }

  qsizetype lengthBeforeUserEdit_ = -1;  // -1: the program is writing
};

QLineEdit* TextBox(const char* name, int maxLength, QWidget* parent) {
  auto* box = new LimitedTextBox(maxLength, parent);
  box->setObjectName(QLatin1String(name));
  box->setCursor(look::TextPointer());
  return box;
}

QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

QLabel* Display(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setMinimumWidth(90);
  label->setFrameShape(QFrame::StyledPanel);
  return label;
}

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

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
  optActuales_->setChecked(true);
  fraReceta_->setEnabled(false);
  fraMonitorSalida_->setEnabled(false);

  lblVersion_->setText(VersionLabel());
  cmbProducto_->addItem(QString());
  cmbProducto_->addItems(ProductNames());
  cmbProducto_->setCurrentIndex(-1);

  adjustSize();
  setFixedSize(size());
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  setMouseTracking(true);
  auto* outer = new QVBoxLayout(this);

  // Logo, banner, title and version.
  picLogo_ = Named(new QWidget(this), "picLogo");
  auto* header = new QHBoxLayout(picLogo_);
  auto* logo = new QLabel(picLogo_);
  logo->setPixmap(look::Logo());
  header->addWidget(logo);
  auto* titles = new QVBoxLayout;
  lblTitle_ = Named(new QLabel(QStringLiteral("Velmora"), picLogo_), "lblTitle");
  QFont titleFont = lblTitle_->font();
  titleFont.setPointSize(18);
  titleFont.setBold(true);
  lblTitle_->setFont(titleFont);
  auto* banner = new QLabel(picLogo_);
  banner->setPixmap(look::Banner());
  titles->addWidget(lblTitle_);
  titles->addWidget(banner);
  header->addLayout(titles, 1);
  lblVersion_ = Named(new QLabel(picLogo_), "lblVersion");
  header->addWidget(lblVersion_, 0, Qt::AlignBottom);
  outer->addWidget(picLogo_);

  // Patient.
  fraPaciente_ = Named(new QGroupBox(QStringLiteral("Datos del paciente"), this), "fraPaciente");
  auto* patient = new QGridLayout(fraPaciente_);
  txtNombre_ = TextBox("txtNombre", 1500, fraPaciente_);
  txtTIS_ = TextBox("txtTIS", 12, fraPaciente_);
  txtNombre_->setEnabled(false);
  txtTIS_->setEnabled(false);
  imgTarjeta_ = Named(new LabelButton(look::CardIcon(), fraPaciente_), "imgTarjeta");
  imgTarjeta2_ = Named(new LabelButton(look::TestIcon(), fraPaciente_), "imgTarjeta2");
  imgTarjeta_->setToolTip(QStringLiteral("Leer la tarjeta"));
  patient->addWidget(Caption(QStringLiteral("Nombre"), fraPaciente_), 0, 0);
  patient->addWidget(txtNombre_, 0, 1);
  patient->addWidget(Caption(QStringLiteral("TIS"), fraPaciente_), 1, 0);
  patient->addWidget(txtTIS_, 1, 1);
  patient->addWidget(imgTarjeta_, 0, 2, 2, 1);
  patient->addWidget(imgTarjeta2_, 0, 3, 2, 1);
  outer->addWidget(fraPaciente_);

  // Current or future prescriptions.
  frame1_ = Named(new QGroupBox(QStringLiteral("Tipo de Prescripciones"), this), "Frame1");
  auto* kind = new QHBoxLayout(frame1_);
  optActuales_ = Named(new QRadioButton(QStringLiteral("Pres. Actuales"), frame1_), "optActuales");
  optFuturo_ = Named(new QRadioButton(QStringLiteral("Pres. a Futuro"), frame1_), "optFuturo");
  look::OptionButton(*optActuales_);
  look::OptionButton(*optFuturo_);
  kind->addWidget(optActuales_);
  kind->addWidget(optFuturo_);
  kind->addStretch();
  outer->addWidget(frame1_);

  // The prescription to dispense.
  fraReceta_ = Named(new QGroupBox(QStringLiteral("Datos de la receta "), this), "fraReceta");
  fraReceta_->setMouseTracking(true);
  auto* recipe = new QGridLayout(fraReceta_);
  txtCodigoReceta_ = TextBox("txtCodigoReceta", 30, fraReceta_);
  lblRegimen_ = Display("lblRegimen", fraReceta_);
  txtNEnvases_ = TextBox("txtNEnvases", 2, fraReceta_);
  txtImporteAportacion_ = TextBox("txtImporteAportacion", 10, fraReceta_);
  lblFPrescripcion_ = Display("lblFPrescripcion", fraReceta_);
  txtImporte_ = TextBox("txtImporte", 10, fraReceta_);
  lblVisado_ = Display("lblVisado", fraReceta_);
  cmbProducto_ = Named(new QComboBox(fraReceta_), "cmbProducto");
  cmbProducto_->setEditable(false);
  look::DropDown(*cmbProducto_);
  imgBuscarPrescripciones_ = Named(new LabelButton(look::SearchIcon(), fraReceta_), "imgBuscarPrescripciones");
  lblDispensar_ = BoldLabelButton(QStringLiteral("DISPENSAR"), "lblDispensar", fraReceta_);
  lblPrescribirDispensar_ = BoldLabelButton(QStringLiteral("PRESCRIBIR Y DISPENSAR"), "lblPrescribirDispensar", fraReceta_);
  recipe->addWidget(Caption(QStringLiteral("Código"), fraReceta_), 0, 0);
  recipe->addWidget(txtCodigoReceta_, 0, 1);
  recipe->addWidget(imgBuscarPrescripciones_, 0, 2);
  recipe->addWidget(Caption(QStringLiteral("Régimen"), fraReceta_), 0, 3);
  recipe->addWidget(lblRegimen_, 0, 4);
  recipe->addWidget(Caption(QStringLiteral("Producto"), fraReceta_), 1, 0);
  recipe->addWidget(cmbProducto_, 1, 1, 1, 2);
  recipe->addWidget(Caption(QStringLiteral("Fecha de prescripción"), fraReceta_), 1, 3);
  recipe->addWidget(lblFPrescripcion_, 1, 4);
  recipe->addWidget(Caption(QStringLiteral("Nº Envases"), fraReceta_), 2, 0);
  recipe->addWidget(txtNEnvases_, 2, 1);
  recipe->addWidget(Caption(QStringLiteral("Visado"), fraReceta_), 2, 3);
  recipe->addWidget(lblVisado_, 2, 4);
  recipe->addWidget(Caption(QStringLiteral("Importe"), fraReceta_), 3, 0);
  recipe->addWidget(txtImporte_, 3, 1);
  recipe->addWidget(Caption(QStringLiteral("Importe aportación"), fraReceta_), 3, 3);
  recipe->addWidget(txtImporteAportacion_, 3, 4);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(lblDispensar_);
  actions->addSpacing(24);
  actions->addWidget(lblPrescribirDispensar_);
  recipe->addLayout(actions, 4, 0, 1, 5);
  outer->addWidget(fraReceta_);

  // What the service answered.
  fraMonitorSalida_ = Named(new QGroupBox(QStringLiteral("Respuesta del servidor"), this), "fraMonitorSalida");
  auto* monitor = new QVBoxLayout(fraMonitorSalida_);
  lstMonitorSalida_ = Named(new QListWidget(fraMonitorSalida_), "lstMonitorSalida");
  lstMonitorSalida_->setFont(look::OutputListFont());
  QPalette green = lstMonitorSalida_->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    green.setColor(group, QPalette::Text, look::kOutputText);
  lstMonitorSalida_->setPalette(green);
  lstMonitorSalida_->setMinimumHeight(120);
  monitor->addWidget(lstMonitorSalida_);
  outer->addWidget(fraMonitorSalida_);

  // Busy bar and leaving.
  auto* footer = new QHBoxLayout;
  prgBusy_ = Named(new QProgressBar(this), "prgBusy");
  prgBusy_->setTextVisible(false);
  QSizePolicy keepPlace = prgBusy_->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  prgBusy_->setSizePolicy(keepPlace);
  tmrProgress_ = Named(new QTimer(this), "tmrProgress");
  lblSalir_ = BoldLabelButton(QStringLiteral("SALIR"), "lblSalir", this);
  imgSalir_ = Named(new LabelButton(look::ExitIcon(), this), "imgSalir");
  footer->addWidget(prgBusy_, 1);
  footer->addSpacing(24);
  footer->addWidget(lblSalir_);
  footer->addWidget(imgSalir_);
  outer->addLayout(footer);

  // Bindings.
  auto command = [this](auto operation) {
    return [this, operation] {
      if (!LibraryCallScope::Active()) (this->*operation)();
    };
  };
  connect(imgTarjeta_, &LabelButton::clicked, this, command(&MainWindow::OnTarjetaClicked));
  connect(imgTarjeta2_, &LabelButton::clicked, this, command(&MainWindow::OnTarjeta2Clicked));
  connect(imgBuscarPrescripciones_, &LabelButton::clicked, this, command(&MainWindow::OnBuscarPrescripcionesClicked));
  connect(lblDispensar_, &LabelButton::clicked, this, command(&MainWindow::Dispensar));
  connect(lblPrescribirDispensar_, &LabelButton::clicked, this, command(&MainWindow::PrescribirYDispensar));
  connect(lblSalir_, &LabelButton::clicked, this, command(&MainWindow::ConfirmarSalida));
  connect(imgSalir_, &LabelButton::clicked, this, command(&MainWindow::ConfirmarSalida));
  connect(optActuales_, &QRadioButton::clicked, this, &MainWindow::ActualizarTipoPrescripciones);
  connect(optFuturo_, &QRadioButton::clicked, this, &MainWindow::ActualizarTipoPrescripciones);
  connect(txtNombre_, &QLineEdit::textChanged, this, &MainWindow::HabilitarDatosReceta);
  connect(txtTIS_, &QLineEdit::textChanged, this, &MainWindow::HabilitarDatosReceta);
  connect(tmrProgress_, &QTimer::timeout, this, &MainWindow::AvanzarProgreso);

  // Over a recipe command all three go white before it lights; SALIR lights
  // on its own.
  for (LabelButton* command : {lblDispensar_, lblPrescribirDispensar_}) {
    connect(command, &LabelButton::hovered, this, [this, command] {
      QuitarResaltado();
      command->SetHighlighted(true);
    });
  }
  LightOnHover({lblSalir_});
  // Lines come from every window; the newest is always in sight.
  connect(lstMonitorSalida_->model(), &QAbstractItemModel::rowsInserted, lstMonitorSalida_,
          [this] { lstMonitorSalida_->scrollToBottom(); });
  fraReceta_->installEventFilter(this);
  txtImporte_->installEventFilter(this);
  txtImporteAportacion_->installEventFilter(this);
}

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
  if (!LibraryCallScope::Active()) ConfirmarSalida();
}

void MainWindow::QuitarResaltado() { PutOut({lblDispensar_, lblPrescribirDispensar_, lblSalir_}); }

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

QVariant MainWindow::MostrarResultadosDispensaciones(const QString& text) {
  try {
    strResultados = text;
    ShowResultsWindow(*this);
  } catch (...) {
  }
  return {};
}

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
  prgBusy_->setValue(v > 100 ? 0 : v);
}

void MainWindow::ActualizarTipoPrescripciones() { intTipoPrescripciones = optFuturo_->isChecked() ? 1 : 0; }

MainWindow::ListWindowOpener MainWindow::SetListWindowOpener(ListWindowOpener opener) {
  return std::exchange(ListOpener(), std::move(opener));
}

void MainWindow::ShowListWindow() {
  if (const ListWindowOpener& opener = ListOpener()) return opener(*this);
  dorvale::ShowListWindow(*this);
}

void MainWindow::OnTarjetaClicked() {
  if (!msg::Question(QStringLiteral(
          "Si quiere recuperar los datos del paciente, inserte la tarjeta en el lector y pulse 'Aceptar'")))
    return;
  try {
    if (LeerTarjeta()) ShowListWindow();
  } catch (...) {
    // A list window that closed itself (364) and every other error of this step.
  }
}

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
    if (error.Number != platform::err::kObjectWasUnloaded) msg::Plain(QString::fromStdString(error.Description));
  } catch (const std::exception& error) {
    msg::Plain(QString::fromUtf8(error.what()));
  }
}

void MainWindow::ConfirmarSalida() {
  if (!msg::Confirm(QStringLiteral("¿Está seguro que desea salir de la aplicación?"))) return;
  hide();
  emit exitRequested();
}

bool MainWindow::LeerTarjeta() {
  bool read = false;
  objectsOfLastRead_.clear();
  std::optional<platform::Error> failure;
  platform::ObjectRef argument, errorItem, card;
  bool busy = false;
  try {
    strLector.clear();
    argument = Crear("Initiator.CArgument");
    errorItem = Crear("Initiator.CErrorItem");
    card = Crear("Initiator.CCard");
    objectsOfLastRead_ = {argument, errorItem, card};
    PonerUsuario(argument);
    MostrarOcupado(true);
    busy = true;
    txtNombre_->setReadOnly(true);
    txtTIS_->setReadOnly(true);
    bool filled = false;
    {
      LibraryCallScope call;
      filled = card->Call("GetCardData", argument, errorItem).ToBool();
    }
    if (!filled)
      platform::Raise(errorItem->Get("Number").ToLong(), "LeerTarjeta", errorItem->Get("Description").ToString());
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
  errorItem.reset();
  argument.reset();
  if (failure) msg::ErrorBox(failure->Number, QString::fromStdString(failure->Description));
  return read;
}

void MainWindow::MostrarTarjeta(const platform::ObjectRef& argument) {
  txtNombre_->setText(Leer(argument, "TitularTarjeta"));
  txtTIS_->setText(Leer(argument, "TIS"));
  strLector = Leer(argument, "Lector");
}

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
