// The main window's controls, frame by frame as the window lays them out, the
// bindings of their events and the keyboard's way through them.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

#include "frontend/label_button.h"
#include "frontend/library_call.h"
#include "frontend/look.h"
#include "frontend/main_window.h"

namespace dorvale {
namespace {

// A text box's limit holds for what the user types; text the program puts
// there (a card's TIS, a picked prescription, a reformatted amount) is kept
// whole. While the user edits, an edit that leaves the text longer than the
// limit and longer than it was is refused. The program's own texts always
// pass, so the box's input stays valid and Qt undoes a refused edit.
class LimitedTextBox : public QLineEdit {
 public:
  // The box is the validator's parent, so it deletes it and the reference held by Limit cannot
  // outlive the box.
  LimitedTextBox(int limit, QWidget* parent) : QLineEdit(parent) { setValidator(new Limit(limit, *this)); }

 protected:
  // Covers typing and also pasting with the keyboard, which arrives as a key press.
  void keyPressEvent(QKeyEvent* event) override { AsUser([&] { QLineEdit::keyPressEvent(event); }); }
  // Composed characters arrive through an input method without an ordinary key press, so they need
  // the same wrapping.
  void inputMethodEvent(QInputMethodEvent* event) override { AsUser([&] { QLineEdit::inputMethodEvent(event); }); }
  void dropEvent(QDropEvent* event) override { AsUser([&] { QLineEdit::dropEvent(event); }); }
  void contextMenuEvent(QContextMenuEvent* event) override { AsUser([&] { QLineEdit::contextMenuEvent(event); }); }

 private:
  class Limit : public QValidator {
   public:
    Limit(int limit, LimitedTextBox& box) : QValidator(&box), limit_(limit), box_(box) {}
    // With a limit of 2 and "12" in the box, typing a third character gives 3, above both 2 and
    // the earlier length, and is refused. If the program had put six characters there, deleting
    // one gives 5, which is above the limit but not above 6, and passes. An edit that is too long
    // is refused whole, not cut to fit.
    State validate(QString& input, int&) const override {
      const qsizetype before = box_.lengthBeforeUserEdit_;
      return before >= 0 && input.size() > limit_ && input.size() > before ? Invalid : Acceptable;
    }

   private:
    int limit_;
    LimitedTextBox& box_;
  };

  // Records the length before the edit, runs it, then puts back the previous value instead of a
  // plain -1, so that a nested call does not end the user edit around it.
  template <class Edit>
  void AsUser(Edit edit) {
    const qsizetype outer = std::exchange(lengthBeforeUserEdit_, text().size());
    edit();
    lengthBeforeUserEdit_ = outer;
  }

  qsizetype lengthBeforeUserEdit_ = -1;  // -1: the program is writing
};

// The limit goes to LimitedTextBox and not to setMaxLength, which would also cut texts the program
// sets.
QLineEdit* TextBox(const char* name, int maxLength, QWidget* parent) {
  auto* box = new LimitedTextBox(maxLength, parent);
  box->setObjectName(QLatin1String(name));
  box->setCursor(look::TextPointer());
  return box;
}

QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// A framed label for values the user cannot edit. The minimum width and the frame keep it visible
// while it is empty.
QLabel* Display(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setMinimumWidth(90);
  label->setFrameShape(QFrame::StyledPanel);
  return label;
}

// Returns the pointer it was given with its concrete type, so a control can be created, named and
// stored in one statement.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

void MainWindow::BuildControls() {
  // Without tracking, mouse moves arrive only while a button is held, and mouseMoveEvent could not
  // turn off the highlights.
  setMouseTracking(true);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(BuildHeader());
  outer->addWidget(BuildPatientFrame());
  outer->addWidget(BuildKindFrame());
  outer->addWidget(BuildRecipeFrame());
  outer->addWidget(BuildOutputFrame());
  outer->addLayout(BuildFooter());
  // Binding and tab order use controls from several frames, so both must wait until every frame
  // has been built.
  BindControls();
  OrderTabs();
}

QWidget* MainWindow::BuildHeader() {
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
  // The stretch factor gives the titles all the spare width, which pushes the version label to the
  // right edge.
  header->addLayout(titles, 1);
  lblVersion_ = Named(new QLabel(picLogo_), "lblVersion");
  header->addWidget(lblVersion_, 0, Qt::AlignBottom);
  return picLogo_;
}

QGroupBox* MainWindow::BuildPatientFrame() {
  fraPaciente_ = Named(new QGroupBox(QStringLiteral("Datos del paciente"), this), "fraPaciente");
  auto* patient = new QGridLayout(fraPaciente_);
  txtNombre_ = TextBox("txtNombre", 1500, fraPaciente_);
  txtTIS_ = TextBox("txtTIS", 12, fraPaciente_);
  // The user cannot type a patient: the boxes are disabled from the start and are filled by a card
  // read or the test icon. setText works on a disabled box and still emits textChanged.
  txtNombre_->setEnabled(false);
  txtTIS_->setEnabled(false);
  imgTarjeta_ = Named(new LabelButton(look::CardIcon(), fraPaciente_), "imgTarjeta");
  imgTarjeta2_ = Named(new LabelButton(look::TestIcon(), fraPaciente_), "imgTarjeta2");
  imgTarjeta_->setToolTip(QStringLiteral("Leer la tarjeta"));
  patient->addWidget(Caption(QStringLiteral("Nombre"), fraPaciente_), 0, 0);
  patient->addWidget(txtNombre_, 0, 1);
  patient->addWidget(Caption(QStringLiteral("TIS"), fraPaciente_), 1, 0);
  patient->addWidget(txtTIS_, 1, 1);
  // Both icons span the two rows of the name and the TIS.
  patient->addWidget(imgTarjeta_, 0, 2, 2, 1);
  patient->addWidget(imgTarjeta2_, 0, 3, 2, 1);
  return fraPaciente_;
}

// Radio buttons with the same parent exclude each other, so checking one clears the other and
// ActualizarTipoPrescripciones needs to look at optFuturo_ alone.
QGroupBox* MainWindow::BuildKindFrame() {
  frame1_ = Named(new QGroupBox(QStringLiteral("Tipo de Prescripciones"), this), "Frame1");
  auto* kind = new QHBoxLayout(frame1_);
  optActuales_ = Named(new QRadioButton(QStringLiteral("Pres. Actuales"), frame1_), "optActuales");
  optFuturo_ = Named(new QRadioButton(QStringLiteral("Pres. a Futuro"), frame1_), "optFuturo");
  // These colours are set on the buttons before look::Apply reaches the window, and they survive
  // it because a widget's own colours win over inherited ones.
  look::OptionButton(*optActuales_);
  look::OptionButton(*optFuturo_);
  kind->addWidget(optActuales_);
  kind->addWidget(optFuturo_);
  kind->addStretch();
  return frame1_;
}

QGroupBox* MainWindow::BuildRecipeFrame() {
  fraReceta_ = Named(new QGroupBox(QStringLiteral("Datos de la receta "), this), "fraReceta");
  // Tracking is not inherited from the window. The frame needs its own, or the event filter would
  // see no moves over it and a lit command would stay lit.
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
  // The product can only be chosen from the list, never typed.
  cmbProducto_->setEditable(false);
  look::DropDown(*cmbProducto_);
  imgBuscarPrescripciones_ = Named(new LabelButton(look::SearchIcon(), fraReceta_), "imgBuscarPrescripciones");
  lblDispensar_ = BoldLabelButton(QStringLiteral("DISPENSAR"), "lblDispensar", fraReceta_);
  lblPrescribirDispensar_ = BoldLabelButton(QStringLiteral("PRESCRIBIR Y DISPENSAR"), "lblPrescribirDispensar", fraReceta_);
  // The recipe's commands are reached by the keyboard after its last box;
  // a click still takes no focus, so the keyboard stays in the box the user
  // was typing in (the amounts are rewritten when they are sent).
  for (LabelButton* command : {lblDispensar_, lblPrescribirDispensar_}) command->setFocusPolicy(Qt::TabFocus);
  recipe->addWidget(Caption(QStringLiteral("Código"), fraReceta_), 0, 0);
  recipe->addWidget(txtCodigoReceta_, 0, 1);
  recipe->addWidget(imgBuscarPrescripciones_, 0, 2);
  recipe->addWidget(Caption(QStringLiteral("Régimen"), fraReceta_), 0, 3);
  recipe->addWidget(lblRegimen_, 0, 4);
  recipe->addWidget(Caption(QStringLiteral("Producto"), fraReceta_), 1, 0);
  // The list spans two columns, the second being the one that holds the search icon in the row
  // above.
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
  // The commands get a row of their own across all five columns, pushed to the right by the
  // stretch.
  recipe->addLayout(actions, 4, 0, 1, 5);
  return fraReceta_;
}

QGroupBox* MainWindow::BuildOutputFrame() {
  fraMonitorSalida_ = Named(new QGroupBox(QStringLiteral("Respuesta del servidor"), this), "fraMonitorSalida");
  auto* monitor = new QVBoxLayout(fraMonitorSalida_);
  lstMonitorSalida_ = Named(new QListWidget(fraMonitorSalida_), "lstMonitorSalida");
  lstMonitorSalida_->setFont(look::OutputListFont());
  QPalette green = lstMonitorSalida_->palette();
  // The disabled group is included, so lines already in the list stay green while the frame is
  // disabled for lack of a patient.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    green.setColor(group, QPalette::Text, look::kOutputText);
  lstMonitorSalida_->setPalette(green);
  lstMonitorSalida_->setMinimumHeight(120);
  monitor->addWidget(lstMonitorSalida_);
  return fraMonitorSalida_;
}

QLayout* MainWindow::BuildFooter() {
  auto* footer = new QHBoxLayout;
  prgBusy_ = Named(new QProgressBar(this), "prgBusy");
  // A percentage would mislead, as the bar's value only goes round with the timer.
  prgBusy_->setTextVisible(false);
  QSizePolicy keepPlace = prgBusy_->sizePolicy();
  // A hidden widget normally gives up its place in the layout. Keeping it means the footer does
  // not shift when the bar comes and goes, and that the fixed window size, taken while the bar is
  // hidden, has room for it.
  keepPlace.setRetainSizeWhenHidden(true);
  prgBusy_->setSizePolicy(keepPlace);
  // The timer is only created here; the constructor sets its interval and MostrarOcupado starts
  // and stops it.
  tmrProgress_ = Named(new QTimer(this), "tmrProgress");
  lblSalir_ = BoldLabelButton(QStringLiteral("SALIR"), "lblSalir", this);
  imgSalir_ = Named(new LabelButton(look::ExitIcon(), this), "imgSalir");
  footer->addWidget(prgBusy_, 1);
  footer->addSpacing(24);
  footer->addWidget(lblSalir_);
  footer->addWidget(imgSalir_);
  return footer;
}

void MainWindow::BindControls() {
  // Wraps an operation so that the check is made at the moment of the click. A click during a
  // library call is dropped, not queued, which keeps a second command from starting inside the
  // first. The inner function holds its own copy of the operation because it outlives this method.
  auto command = [this](auto operation) {
    return [this, operation] {
      if (!LibraryCallScope::Active()) (this->*operation)();
    };
  };
  connect(imgTarjeta_, &LabelButton::clicked, this, command(&MainWindow::OnTarjetaClicked));
  connect(imgTarjeta2_, &LabelButton::clicked, this, command(&MainWindow::OnTarjeta2Clicked));
  connect(imgBuscarPrescripciones_, &LabelButton::clicked, this, command(&MainWindow::OnBuscarPrescripcionesClicked));
  // Dispensar and PrescribirYDispensar return bool; the wrapper discards it, so a click has no use
  // for the outcome.
  connect(lblDispensar_, &LabelButton::clicked, this, command(&MainWindow::Dispensar));
  connect(lblPrescribirDispensar_, &LabelButton::clicked, this, command(&MainWindow::PrescribirYDispensar));
  connect(lblSalir_, &LabelButton::clicked, this, command(&MainWindow::ConfirmarSalida));
  connect(imgSalir_, &LabelButton::clicked, this, command(&MainWindow::ConfirmarSalida));
  // The option buttons skip the wrapper, since they only store a number. clicked reports the
  // user's choice alone, while toggled would fire for both buttons on each change.
  connect(optActuales_, &QRadioButton::clicked, this, &MainWindow::ActualizarTipoPrescripciones);
  connect(optFuturo_, &QRadioButton::clicked, this, &MainWindow::ActualizarTipoPrescripciones);
  // textChanged is needed here, not textEdited, because the patient's data are written by the
  // program and textEdited reports only the user's edits.
  connect(txtNombre_, &QLineEdit::textChanged, this, &MainWindow::HabilitarDatosReceta);
  connect(txtTIS_, &QLineEdit::textChanged, this, &MainWindow::HabilitarDatosReceta);
  connect(tmrProgress_, &QTimer::timeout, this, &MainWindow::AvanzarProgreso);

  // Over a recipe command all three go white before it lights; SALIR lights
  // on its own.
  for (LabelButton* recipeCommand : {lblDispensar_, lblPrescribirDispensar_}) {
    connect(recipeCommand, &LabelButton::hovered, this, [this, recipeCommand] {
      // The order matters: QuitarResaltado puts out all three labels, so the one under the mouse
      // has to be lit after it.
      QuitarResaltado();
      recipeCommand->SetHighlighted(true);
    });
  }
  LightOnHover({lblSalir_});
  // Lines come from every window; the newest is always in sight.
  connect(lstMonitorSalida_->model(), &QAbstractItemModel::rowsInserted, lstMonitorSalida_,
          [this] { lstMonitorSalida_->scrollToBottom(); });
  // eventFilter depends on these three calls: the frame is watched for mouse moves, the amount
  // boxes for the loss of focus that rewrites their text.
  fraReceta_->installEventFilter(this);
  txtImporte_->installEventFilter(this);
  txtImporteAportacion_->installEventFilter(this);
}

void MainWindow::OrderTabs() {
  // The keyboard goes through the recipe as the eye reads it: code, product,
  // packages, price, co-payment, then the recipe's commands, DISPENSAR
  // first. The boxes were made in another order, so it is set here.
  QWidget* const chain[] = {optActuales_, optFuturo_,  txtCodigoReceta_,      cmbProducto_,  txtNEnvases_,
                            txtImporte_,  txtImporteAportacion_, lblDispensar_, lblPrescribirDispensar_, lstMonitorSalida_};
  // setTabOrder links two widgets at a time, so the ten entries take nine calls, made from front
  // to back so that each pair continues from the one before.
  for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace dorvale
