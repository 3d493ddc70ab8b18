// frmTipoPaciente: asks whether the patient's current or future prescriptions
// are wanted and writes the answer into the main window's
// intTipoPrescripciones (1 future, 2 current, 0 cancelled).
#pragma once

#include <QDialog>

class QComboBox;

namespace dorvale {

class LabelButton;
class MainWindow;

class PatientTypeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PatientTypeDialog(MainWindow& owner);

  QComboBox* cmbPaciente() const { return cmbPaciente_; }
  LabelButton* lblAceptar() const { return lblAceptar_; }
  LabelButton* lblCancelar() const { return lblCancelar_; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Aceptar();
  void Cancelar();

  MainWindow& owner_;
  QComboBox* cmbPaciente_ = nullptr;
  LabelButton* lblAceptar_ = nullptr;
  LabelButton* lblCancelar_ = nullptr;
};

}  // namespace dorvale
