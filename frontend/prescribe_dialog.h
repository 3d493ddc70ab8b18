// The prescribe dialog: the prescriber's registration number, the regime,
// the prescription type and, for a magistral formula, its text. Only ACEPTAR
// writes into the main window.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace dorvale {

class LabelButton;
class MainWindow;

class PrescribeDialog : public QDialog {
  Q_OBJECT
 public:
  // Made anew at each opening: nothing is kept from an earlier one.
  explicit PrescribeDialog(MainWindow& main);

  // Opens the dialog modally, centred on the screen, without an owner, and
  // returns once it has closed.
  static void Ask(MainWindow& main);

  // The type code of a type text (1, 2, 3 or 5); 0 for a text of no row.
  static int TipoPrescripcionDe(const QString& text);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void AplicarTipo();
  void Aceptar();
  void QuitarResaltado();

  MainWindow& main_;
  QLineEdit* txtColegiado_;
  QComboBox* cmbRegimen_;
  QComboBox* cmbTipo_;
  QPlainTextEdit* txtFormula_;
  LabelButton* lblAceptar_;
  LabelButton* lblCancelar_;
};

}  // namespace dorvale
