/*
 * Collects the data for a new prescription and writes them into the main window's members. Ask
 * builds a fresh dialog, centres it and blocks until it closes. While it is open, the chosen type
 * decides through AplicarTipo whether the formula box can be used, and Aceptar relies on that
 * state when it checks the fields. Cancelling writes nothing, so a caller has to reset the members
 * before Ask and examine them afterwards.
 */
#include "frontend/prescribe_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

#include "frontend/amounts.h"
#include "frontend/label_button.h"
#include "frontend/look.h"
#include "frontend/main_window.h"
#include "frontend/message_service.h"

namespace dorvale {
namespace {

constexpr int kColegiadoLength = 20;
constexpr int kFormulaLength = 100;
const char* const kPrescriptorPreset = "4803752";

struct TipoRow {
  const char* text;
  int code;  // the library's prescription type
};
// The codes skip 4, so a row's position cannot stand in for its code: the fourth row has code 5.
// The rows also fill the combo box in this order.
constexpr TipoRow kTipos[] = {
    {"Especialidad farmaceútica", 1},
    {"Principio activo", 2},
    {"Formula magistral", 3},
    {"Efectos y accesorios", 5},
};
// Must stay equal to the text of the row with code 3, because AplicarTipo compares the selected
// text with it to enable the formula box.
const char* const kFormulaMagistral = "Formula magistral";

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  return label;
}

}  // namespace

// Needs an exact match of the text. 0 is free to mean "no row" because no row uses it as a code.
int PrescribeDialog::TipoPrescripcionDe(const QString& text) {
  for (const TipoRow& row : kTipos)
    if (text == QString::fromUtf8(row.text)) return row.code;
  return 0;
}

PrescribeDialog::PrescribeDialog(MainWindow& main) : QDialog(nullptr, Qt::FramelessWindowHint | Qt::Dialog), main_(main) {
  setObjectName(QStringLiteral("frmPrescribirDispensar"));
  setWindowTitle(QStringLiteral("Velmora"));
  setModal(true);
  setMouseTracking(true);
  look::Apply(*this);

  QLabel* heading = look::Heading(QStringLiteral("Datos para  prescribir y dispensar"), this);

  txtColegiado_ = new QLineEdit(this);
  txtColegiado_->setObjectName(QStringLiteral("txtColegiado"));
  txtColegiado_->setMaxLength(kColegiadoLength);
  txtColegiado_->setCursor(look::TextPointer());

  cmbRegimen_ = new QComboBox(this);
  cmbRegimen_->setObjectName(QStringLiteral("cmbRegimen"));
  look::DropDown(*cmbRegimen_);
  cmbTipo_ = new QComboBox(this);
  cmbTipo_->setObjectName(QStringLiteral("cmbTipo"));
  look::DropDown(*cmbTipo_);

  txtFormula_ = new QPlainTextEdit(this);
  txtFormula_->setObjectName(QStringLiteral("txtFormula"));
  // Tab moves on to the next field instead of inserting a tab character into the formula.
  txtFormula_->setTabChangesFocus(true);
  txtFormula_->setFixedHeight(txtFormula_->fontMetrics().lineSpacing() * 4 + 10);
  txtFormula_->viewport()->setCursor(look::TextPointer());
  // QPlainTextEdit has no length limit of its own, so longer text is cut here: 130 pasted
  // characters become the first 100. setPlainText fires this signal again, and that nested call
  // returns at once because 100 is within the limit. It also puts the cursor at the start, hence
  // the move to the end.
  connect(txtFormula_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = txtFormula_->toPlainText();
    if (text.size() <= kFormulaLength) return;
    txtFormula_->setPlainText(text.left(kFormulaLength));
    txtFormula_->moveCursor(QTextCursor::End);
  });

  lblAceptar_ = BoldLabelButton(QStringLiteral("ACEPTAR"), "lblAceptar", this);
  lblCancelar_ = BoldLabelButton(QStringLiteral("CANCELAR"), "lblCancelar", this);
  LightOnHover({lblAceptar_, lblCancelar_});
  connect(lblAceptar_, &LabelButton::clicked, this, &PrescribeDialog::Aceptar);
  // Goes straight to reject, so the main window's members keep the values they had.
  connect(lblCancelar_, &LabelButton::clicked, this, &QDialog::reject);

  auto* fields = new QGridLayout;
  fields->addWidget(Caption(QStringLiteral("Código colegiado"), this), 0, 0);
  fields->addWidget(txtColegiado_, 0, 1);
  fields->addWidget(Caption(QStringLiteral("Régimen"), this), 1, 0);
  fields->addWidget(cmbRegimen_, 1, 1);
  fields->addWidget(Caption(QStringLiteral("Tipo prescripción"), this), 2, 0);
  fields->addWidget(cmbTipo_, 2, 1);
  fields->addWidget(Caption(QStringLiteral("Formula magistral"), this), 3, 0, Qt::AlignTop);
  fields->addWidget(txtFormula_, 3, 1);
  fields->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(lblAceptar_);
  buttons->addSpacing(30);
  buttons->addWidget(lblCancelar_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  layout->addWidget(heading);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  resize(420, sizeHint().height());
  look::SettleMinimumSize(*this);

  // Opening: the lists, the preset prescriber, the first entries.
  for (const TipoRow& row : kTipos) cmbTipo_->addItem(QString::fromUtf8(row.text));
  cmbRegimen_->addItem(QStringLiteral("Activo\\Trabajador"));
  cmbRegimen_->addItem(QStringLiteral("Pensionista"));
  txtColegiado_->setText(QString::fromLatin1(kPrescriptorPreset));
  cmbRegimen_->setCurrentIndex(0);
  cmbTipo_->setCurrentIndex(0);
  // Called by hand because the signal is connected only on the next line, after the list is
  // filled. The first type is not the formula, so its box starts out disabled.
  AplicarTipo();
  connect(cmbTipo_, &QComboBox::currentIndexChanged, this, &PrescribeDialog::AplicarTipo);
  setTabOrder(txtColegiado_, cmbRegimen_);
  setTabOrder(cmbRegimen_, cmbTipo_);
  setTabOrder(cmbTipo_, txtFormula_);
  txtColegiado_->setFocus();
}

// The screen may be null, in which case the dialog is shown without being centred. The result of
// exec is not passed on; callers look at the members Aceptar writes.
void PrescribeDialog::Ask(MainWindow& main) {
  PrescribeDialog dialog(main);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
  }
  dialog.exec();
}

// Leaving the formula type discards the typed formula, so no formula is handed over with another
// type; coming back to it starts with an empty box.
void PrescribeDialog::AplicarTipo() {
  const bool formula = cmbTipo_->currentText() == QString::fromUtf8(kFormulaMagistral);
  if (!formula) txtFormula_->clear();
  txtFormula_->setEnabled(formula);
}

// Checks first and writes last: a failed check returns with the dialog still open and no member
// changed.
void PrescribeDialog::Aceptar() {
  if (QuitarBlancos(txtColegiado_->text()).isEmpty()) {
    msg::Warning(QStringLiteral("Debe introducir el código de colegiado"));
    txtColegiado_->setFocus();
    return;
  }
  // The box is enabled only for the formula type, so the other types pass without a formula.
  if (txtFormula_->isEnabled() && QuitarBlancos(txtFormula_->toPlainText()).isEmpty()) {
    msg::Warning(QStringLiteral("Debe introducir la fórmula magistral"));
    txtFormula_->setFocus();
    return;
  }
  main_.strCodigoColegiado = txtColegiado_->text();
  // The position in the list is the value itself: 0 for "Activo\Trabajador", 1 for "Pensionista".
  // Swapping the entries would change what is sent.
  main_.intRegimen = static_cast<qint16>(cmbRegimen_->currentIndex());
  main_.strFormulaMagistral = txtFormula_->toPlainText();
  // A text of no row gives 0 and leaves intTipoPrescripcion untouched, so a caller that set it to
  // -1 still sees it as not chosen. "Efectos y accesorios" stores 5.
  if (const int code = TipoPrescripcionDe(cmbTipo_->currentText())) main_.intTipoPrescripcion = static_cast<qint16>(code);
  accept();
}

void PrescribeDialog::QuitarResaltado() { PutOut({lblAceptar_, lblCancelar_}); }

// Puts the buttons out when the mouse is over anything but a label button; childAt gives null over
// bare background, and the cast of null is null too.
void PrescribeDialog::mouseMoveEvent(QMouseEvent* event) {
  // A label button passes on the moves it does not take; those are not the
  // mouse over the background.
  if (!qobject_cast<LabelButton*>(childAt(event->position().toPoint()))) QuitarResaltado();
  QDialog::mouseMoveEvent(event);
}

}  // namespace dorvale
