// The pending-prescription list window: the current or future pending
// prescriptions of the patient in the main window, one checkable row each.
// One row goes back into the main window; two or more travel as one batch.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "platform/variant.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace dorvale {

struct PrescripcionPendiente;
class LabelButton;
class MainWindow;

// Shows the pending prescriptions of the patient in `owner`, modally. Throws
// platform::Error 364 (object unloaded) when the window closed itself while
// loading because there was nothing to list.
void ShowListWindow(MainWindow& owner);

class ListWindow : public QDialog {
  Q_OBJECT
 public:
  // Columns of the list, in order.
  enum Columna { Identificador, NombreProducto, FechaPrescripcion, Envases, Regimen, Visado, CodigoProducto };

  explicit ListWindow(MainWindow& owner);

  // The window's load: the columns, a repaint, then the retrieval. False
  // when the window is to close at once, never shown.
  bool Cargar();

  // Fills the list for the patient in the main window; true when at least
  // one row was listed.
  bool RecuperarPrescripciones();

  QTreeWidget* lstPrescripciones() const { return lstPrescripciones_; }
  LabelButton* lblAceptar() const { return lblAceptar_; }
  LabelButton* lblPrescrDisp() const { return lblPrescrDisp_; }
  LabelButton* lblCancelar() const { return lblCancelar_; }

  // The approval text of a RequiereVisado value; for a value outside 0 to 3,
  // "Desconocido (n)".
  static QString TextoVisado(int valor);
  static QString TextoRegimen(int valor);
  // "yyyy/mm/dd" as "dd/mm/yyyy"; an empty date stays empty.
  static QString FechaParaMostrar(const QString& fecha);

 protected:
  // One prescription dispensed through the library's single operation, with
  // the batch's fixed test amounts. No control invokes it. True when the
  // service dispensed it; otherwise `mensajes` holds the rejection texts
  // (" <text>\r\n" each) or the library's error descriptions run together.
  bool DispensarPrescripcion(const QString& identificador, const QString& codigoProducto, qint16 envases,
                             QString& mensajes);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CrearColumnas();
  void AjustarColumnas();
  void AniadirFila(const PrescripcionPendiente& p);
  void ElegirFila(const QTreeWidgetItem& fila, const QString& identificador);
  void DispensarSeleccionadas(bool blnPrescribir);
  // The library objects of one batch.
  struct Lote {
    platform::ObjectRef facade, request, list;
  };
  // The batch of the checked rows and its result text.
  QString DispensarLote(const Lote& lote, const std::vector<QTreeWidgetItem*>& filas, bool blnPrescribir);
  void QuitarResaltado();

  MainWindow& owner_;
  QTreeWidget* lstPrescripciones_;
  LabelButton* lblAceptar_;
  LabelButton* lblPrescrDisp_;
  LabelButton* lblCancelar_;
};

}  // namespace dorvale
