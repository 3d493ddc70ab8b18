// frmDemo, the main window: the patient's data, the choice of current or
// future prescriptions, the prescription to dispense and the output list.
// It is also the shared state of the front end: the other windows read and
// write its public values and several of its controls, and call its public
// operations.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QTimer;

namespace platform {
class Object;
}

namespace dorvale {

class LabelButton;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Public values, shared with the other windows.
  QString strCodigoColegiado;
  qint16 intRegimen = 0;
  qint16 intTipoPrescripcion = 0;
  QString strFormulaMagistral;
  QString strResultados;
  qint16 intTipoPrescripciones = 0;
  QString strLector;

  // Controls the other windows use.
  QLineEdit* txtNombre() const { return txtNombre_; }
  QLineEdit* txtTIS() const { return txtTIS_; }
  QLineEdit* txtCodigoReceta() const { return txtCodigoReceta_; }
  QComboBox* cmbProducto() const { return cmbProducto_; }
  QLabel* lblFPrescripcion() const { return lblFPrescripcion_; }
  QLineEdit* txtNEnvases() const { return txtNEnvases_; }
  QLineEdit* txtImporte() const { return txtImporte_; }
  QLineEdit* txtImporteAportacion() const { return txtImporteAportacion_; }
  QLabel* lblRegimen() const { return lblRegimen_; }
  QLabel* lblVisado() const { return lblVisado_; }
  QListWidget* lstMonitorSalida() const { return lstMonitorSalida_; }
  QRadioButton* optActuales() const { return optActuales_; }
  QRadioButton* optFuturo() const { return optFuturo_; }

  // Public operations.
  void LimpiarDatos(bool blnNombreYTis = false);
  QVariant MostrarResultadosDispensaciones(const QString& strResultados);
  bool Dispensar();
  bool PrescribirYDispensar();

  // The other controls, for tests and the screenshot command.
  QGroupBox* fraPaciente() const { return fraPaciente_; }
  QGroupBox* Frame1() const { return frame1_; }
  QGroupBox* fraReceta() const { return fraReceta_; }
  QGroupBox* fraMonitorSalida() const { return fraMonitorSalida_; }
  LabelButton* imgTarjeta() const { return imgTarjeta_; }
  LabelButton* imgTarjeta2() const { return imgTarjeta2_; }
  LabelButton* imgBuscarPrescripciones() const { return imgBuscarPrescripciones_; }
  LabelButton* lblDispensar() const { return lblDispensar_; }
  LabelButton* lblPrescribirDispensar() const { return lblPrescribirDispensar_; }
  LabelButton* lblSalir() const { return lblSalir_; }
  LabelButton* imgSalir() const { return imgSalir_; }
  QLabel* lblTitle() const { return lblTitle_; }
  QLabel* lblVersion() const { return lblVersion_; }
  QProgressBar* prgBusy() const { return prgBusy_; }
  QTimer* tmrProgress() const { return tmrProgress_; }

  // The list window for the patient in the window: a hook for tests, which
  // record the request instead of opening it. Returns the one it replaces.
  using ListWindowOpener = std::function<void(MainWindow&)>;
  static ListWindowOpener SetListWindowOpener(ListWindowOpener opener);

 signals:
  // The program is to end (ConfirmarSalida answered "Sí").
  void exitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  // Commands of the window, as its controls run them.
  void OnTarjetaClicked();
  void OnTarjeta2Clicked();
  void OnBuscarPrescripcionesClicked();
  void ConfirmarSalida();

  void QuitarResaltado();
  void HabilitarDatosReceta();
  void MostrarOcupado(bool blnOcupado);
  void AvanzarProgreso();
  void ActualizarTipoPrescripciones();

  bool ValidarDatos(bool blnPrescribir);
  bool DispensarReceta(bool blnPrescribir);
  // Rewrites an amount box's text when it loses the focus.
  void ReformatearImporte(QLineEdit* box);
  // An amount box's value for the request: the box gets the rewrite it gets
  // when it is left, whether or not anything took the focus, and the request
  // takes the text the box then shows, so the window never shows one number
  // and sends another.
  QString ImporteParaEnviar(QLineEdit* box);
  // Selects the output list's last line.
  void SeleccionarUltimaLinea();

  bool LeerTarjeta();
  bool LeerTarjetaBM(const QString& strLecturaBM);
  // The holder, TIS and reader of a card just read, into the window.
  void MostrarTarjeta(const std::shared_ptr<platform::Object>& argument);

  // The library objects of the last card read, watched without being held,
  // so that tests can see that each one was released.
  std::vector<std::weak_ptr<platform::Object>> objectsOfLastRead_;

 private:
  // The controls, frame by frame (main_window_controls.cpp).
  void BuildControls();
  QWidget* BuildHeader();
  QGroupBox* BuildPatientFrame();
  QGroupBox* BuildKindFrame();
  QGroupBox* BuildRecipeFrame();
  QGroupBox* BuildOutputFrame();
  QLayout* BuildFooter();
  void BindControls();
  void OrderTabs();

  void ShowListWindow();

  QGroupBox* fraPaciente_ = nullptr;
  QLineEdit* txtNombre_ = nullptr;
  QLineEdit* txtTIS_ = nullptr;
  LabelButton* imgTarjeta_ = nullptr;
  LabelButton* imgTarjeta2_ = nullptr;

  QGroupBox* frame1_ = nullptr;
  QRadioButton* optActuales_ = nullptr;
  QRadioButton* optFuturo_ = nullptr;

  QGroupBox* fraReceta_ = nullptr;
  QLineEdit* txtCodigoReceta_ = nullptr;
  QLabel* lblRegimen_ = nullptr;
  QLineEdit* txtNEnvases_ = nullptr;
  QLineEdit* txtImporteAportacion_ = nullptr;
  QLabel* lblFPrescripcion_ = nullptr;
  QLineEdit* txtImporte_ = nullptr;
  QLabel* lblVisado_ = nullptr;
  QComboBox* cmbProducto_ = nullptr;
  LabelButton* imgBuscarPrescripciones_ = nullptr;
  LabelButton* lblDispensar_ = nullptr;
  LabelButton* lblPrescribirDispensar_ = nullptr;

  QGroupBox* fraMonitorSalida_ = nullptr;
  QListWidget* lstMonitorSalida_ = nullptr;

  QWidget* picLogo_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  QLabel* lblVersion_ = nullptr;
  QProgressBar* prgBusy_ = nullptr;
  QTimer* tmrProgress_ = nullptr;
  LabelButton* lblSalir_ = nullptr;
  LabelButton* imgSalir_ = nullptr;
};

}  // namespace dorvale
