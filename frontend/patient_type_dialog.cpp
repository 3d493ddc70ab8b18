/*
 * Lets the user choose between future and current prescriptions and stores the choice in the owner
 * window. The constructor builds the form with nothing selected and connects the two label
 * buttons. ACEPTAR maps the chosen text to a number and closes the dialog, or warns and keeps it
 * open; CANCELAR stores 0 and closes it. The owner is held by reference and must outlive the
 * dialog.
 */
#include "frontend/patient_type_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "frontend/label_button.h"
#include "frontend/look.h"
#include "frontend/main_window.h"
#include "frontend/message_service.h"

namespace dorvale {

PatientTypeDialog::PatientTypeDialog(MainWindow& owner) : QDialog(&owner), owner_(owner) {
  setObjectName(QStringLiteral("frmTipoPaciente"));
  setWindowTitle(QStringLiteral("Selección Tipo de Paciente"));
  setModal(true);
  setMouseTracking(true);
  auto* layout = new QGridLayout(this);
  cmbPaciente_ = new QComboBox(this);
  cmbPaciente_->setObjectName(QStringLiteral("cmbPaciente"));
  cmbPaciente_->addItems({QStringLiteral("Prescripciones a futuro"), QStringLiteral("Prescripciones actuales")});
  // Adding entries to an empty combo box selects the first one; -1 undoes that, so the user has to
  // choose and Aceptar can notice when nothing was chosen.
  cmbPaciente_->setCurrentIndex(-1);
  look::DropDown(*cmbPaciente_);
  layout->addWidget(new QLabel(QStringLiteral("Tipo de Paciente:"), this), 0, 0);
  layout->addWidget(cmbPaciente_, 0, 1);
  lblAceptar_ = BoldLabelButton(QStringLiteral("ACEPTAR"), "lblAceptar", this);
  lblCancelar_ = BoldLabelButton(QStringLiteral("CANCELAR"), "lblCancelar", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(lblAceptar_);
  buttons->addSpacing(24);
  buttons->addWidget(lblCancelar_);
  layout->addLayout(buttons, 1, 0, 1, 2);
  look::Apply(*this);
  PutOut({lblAceptar_, lblCancelar_});
  LightOnHover({lblAceptar_, lblCancelar_});
  connect(lblAceptar_, &LabelButton::clicked, this, &PatientTypeDialog::Aceptar);
  connect(lblCancelar_, &LabelButton::clicked, this, &PatientTypeDialog::Cancelar);
  look::SettleMinimumSize(*this);
}

// Moving over the dialog's background puts both buttons out. Mouse tracking, set in the
// constructor, delivers these moves without a pressed button.
void PatientTypeDialog::mouseMoveEvent(QMouseEvent* event) {
  PutOut({lblAceptar_, lblCancelar_});
  QDialog::mouseMoveEvent(event);
}

// The comparison uses the entries' texts, so they must match those added in the constructor
// exactly; a changed entry would end in the warning.
void PatientTypeDialog::Aceptar() {
  const QString chosen = cmbPaciente_->currentText();
  if (chosen == QLatin1String("Prescripciones a futuro")) {
    owner_.intTipoPrescripciones = 1;
  } else if (chosen == QLatin1String("Prescripciones actuales")) {
    owner_.intTipoPrescripciones = 2;
  } else {
    msg::Warning(QStringLiteral("Seleccione un tipo de paciente"));
    return;
  }
  accept();
}

void PatientTypeDialog::Cancelar() {
  owner_.intTipoPrescripciones = 0;
  reject();
}

}  // namespace dorvale
