// The test window: an older single-window bench that reads the card (or
// takes a TIS typed for debugging), lists the patient's current pending
// prescriptions and dispenses the selected one through the single request,
// writing every field of the answer. Opened by dorvale --ventana-prueba.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace dorvale {

// Shows the test window; false when the program is to end at once (the
// settings file is missing: the box has been shown).
bool ShowTestWindow();

class TestWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TestWindow(QWidget* parent = nullptr);

  // The window's start: false when the settings file is missing (after the
  // critical box), and the window is not to be shown.
  bool Iniciar();

  // Fills the list for the card read or the TIS typed in debug mode.
  void RecuperarPrescripciones();

  QLabel* lblTitularD() const { return lblTitularD_; }
  QLabel* lblTISD() const { return lblTISD_; }
  QCheckBox* chkDepuracion() const { return chkDepuracion_; }
  QLineEdit* txtTIS() const { return txtTIS_; }
  QPushButton* cmdPrescripciones() const { return cmdPrescripciones_; }
  QTreeWidget* lstPrescripciones() const { return lstPrescripciones_; }
  QComboBox* cmbEnvases() const { return cmbEnvases_; }
  QLineEdit* txtImporte() const { return txtImporte_; }
  QLineEdit* txtImporteAportacion() const { return txtImporteAportacion_; }
  QLineEdit* txtFecha() const { return txtFecha_; }
  QPushButton* cmdDispensar() const { return cmdDispensar_; }
  QListWidget* lstAcciones() const { return lstAcciones_; }
  QPushButton* Command1() const { return command1_; }
  QPushButton* cmdExit() const { return cmdExit_; }
  // The identifier of the last row clicked (the list's tag).
  const QString& Etiqueta() const { return etiqueta_; }

 signals:
  // "Cerrar": the program is to end.
  void exitRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  // However the window closes (Cerrar, Alt+F4), the program ends with it.
  void closeEvent(QCloseEvent* event) override;

 private:
  void AjustarColumnas();
  void CrearControles();
  void Recuperar();  // cmdPrescripciones
  void Dispensar();  // cmdDispensar
  bool ValidarDatos();
  // True when the row of that identifier is marked as dispensed.
  bool FilaDispensada(const QString& identificador) const;
  void RealizarDispensacion(const QString& identificador);
  void Estado(const QString& texto);

  QLabel* lblTitularD_;
  QLabel* lblTISD_;
  QCheckBox* chkDepuracion_;
  QLineEdit* txtTIS_;
  QPushButton* cmdPrescripciones_;
  QTreeWidget* lstPrescripciones_;
  QComboBox* cmbEnvases_;
  QLineEdit* txtImporte_;
  QLineEdit* txtImporteAportacion_;
  QLineEdit* txtFecha_;
  QPushButton* cmdDispensar_;
  QListWidget* lstAcciones_;
  QPushButton* command1_;
  QPushButton* cmdExit_;
  QLabel* lblPanel_;
  QString etiqueta_;
};

}  // namespace dorvale
