/*
 * Shows a patient's pending prescriptions in a modal table and hands the chosen ones on for
 * dispensing. ShowListWindow builds the window, fills it through Cargar and runs it only when that
 * succeeds. One chosen row is copied into the main window's form, while two or more ticked rows go
 * to the library as one batch, whose result text the main window displays. The rows carry the
 * data: the first column holds the check state and the key, and later steps read quantities, dates
 * and codes back from the cells. Commands do nothing while a LibraryCallScope is open.
 */
#include "frontend/list_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "frontend/library_call.h"
#include "frontend/library_objects.h"
#include "frontend/label_button.h"
#include "frontend/look.h"
#include "frontend/main_window.h"
#include "frontend/message_service.h"
#include "frontend/prescription_query.h"
#include "frontend/products.h"

namespace dorvale {
namespace {

constexpr int kMaxFilas = 32767;  // row numbers are 16-bit
constexpr std::int32_t kClaveRepetida = 35602;
const char* const kPrescriptorLote = "4803752";
const char* const kOrigen = "Dorvale";

// A header's place here is its column number, so a change of order must go together with the
// column constants that AniadirFila writes to.
const char* const kCabeceras[] = {
    "Identificador prescripción", "Nombre de producto", "Fecha de prescripción", "Envases prescritos",
    "Régimen receta",             "Requiere visado",    "Código del producto",
};

// For row A1 and error 13 this gives " A1: 13 " and the description, ended by a line break, so
// that pieces can be appended one after another.
QString FilaFallida(const QString& id, const platform::Error& error) {
  return QLatin1Char(' ') + id + QStringLiteral(": ") + QString::number(error.Number) + QLatin1Char(' ') +
         QString::fromStdString(error.Description) + QStringLiteral("\r\n");
}

}  // namespace

// The window lives on the stack and ends with this call. Cargar reports its own failures; the
// exception tells the caller that no window was opened.
void ShowListWindow(MainWindow& owner) {
  ListWindow window(owner);
  if (!window.Cargar()) throw platform::Error(platform::err::kObjectWasUnloaded, "Se descargó el objeto");
  QRect frame = window.frameGeometry();
  frame.moveCenter(owner.frameGeometry().center());
  window.move(frame.topLeft());
  window.exec();
}

// A value outside 0 to 3 stays visible instead of being hidden: 7 gives "Desconocido (7)".
QString ListWindow::TextoVisado(int valor) {
  switch (valor) {
    case 0: return QStringLiteral("No necesita");
    case 1: return QStringLiteral("Pendiente");
    case 2: return QStringLiteral("Visada");
    case 3: return QStringLiteral("Rechazado");
    default: return QStringLiteral("Desconocido (%1)").arg(valor);
  }
}

QString ListWindow::TextoRegimen(int valor) {
  return valor == 0 ? QStringLiteral("Activo") : QStringLiteral("Pensionista");
}

// Expects the year first: 2024/3/5 becomes 05/03/2024, with the missing zeros filled in. A text
// that does not split into three parts comes back unchanged.
QString ListWindow::FechaParaMostrar(const QString& fecha) {
  if (fecha.isEmpty()) return {};
  const QStringList parts = fecha.split(u'/');
  if (parts.size() != 3) return fecha;
  return parts[2].rightJustified(2, u'0') + u'/' + parts[1].rightJustified(2, u'0') + u'/' +
         parts[0].rightJustified(4, u'0');
}

ListWindow::ListWindow(MainWindow& owner)
    : QDialog(&owner, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner) {
  setObjectName(QStringLiteral("frmPendientes"));
  setWindowTitle(QStringLiteral("Velmora"));
  setModal(true);
  // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not put
  // out the highlight on a plain hover.
  setMouseTracking(true);
  look::Apply(*this);

  lstPrescripciones_ = new QTreeWidget(this);
  lstPrescripciones_->setObjectName(QStringLiteral("lstPrescripciones"));
  lstPrescripciones_->setRootIsDecorated(false);
  lstPrescripciones_->setUniformRowHeights(true);
  lstPrescripciones_->setAllColumnsShowFocus(true);
  lstPrescripciones_->setSelectionMode(QAbstractItemView::SingleSelection);
  lstPrescripciones_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstPrescripciones_->setAlternatingRowColors(true);
  lstPrescripciones_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette listPalette = lstPrescripciones_->palette();
  listPalette.setColor(QPalette::AlternateBase, QColor(84, 20, 84));
  listPalette.setColor(QPalette::Highlight, QColor(128, 64, 128));
  listPalette.setColor(QPalette::HighlightedText, look::kHighlightText);
  // The style outlines a check box in a shade of the window colour: a light
  // one keeps the empty boxes visible on the dark ground.
  listPalette.setColor(QPalette::Window, QColor(200, 180, 200));
  lstPrescripciones_->setPalette(listPalette);
  // Key presses go to the list while it has the focus, so the window must filter them there to
  // handle Space itself.
  lstPrescripciones_->installEventFilter(this);
  connect(lstPrescripciones_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    if (LibraryCallScope::Active() || !item) return;
    // The current row is preferred to the one reported by the signal, which serves only when no
    // row is current.
    QTreeWidgetItem* selected = lstPrescripciones_->currentItem();
    ElegirFila(selected ? *selected : *item, (selected ? selected : item)->text(Identificador));
  });

  auto* hint = new QLabel(QStringLiteral("Haga doble click  o marque la casilla de selección de las recetas a dispensar"), this);
  hint->setObjectName(QStringLiteral("lblLabel(3)"));

  lblAceptar_ = BoldLabelButton(QStringLiteral("ACEPTAR"), "lblAceptar", this);
  lblPrescrDisp_ = BoldLabelButton(QStringLiteral("PRESCRIBIR Y DISPENSAR"), "lblPrescrDisp", this);
  lblCancelar_ = BoldLabelButton(QStringLiteral("CANCELAR"), "lblCancelar", this);
  // Each lights on its own: only the ground between them puts them out.
  for (LabelButton* button : {lblAceptar_, lblPrescrDisp_, lblCancelar_}) LightOnHover({button});
  // The flag passed on tells the two commands apart: false dispenses existing prescriptions, true
  // prescribes and dispenses in one step.
  connect(lblAceptar_, &LabelButton::clicked, this, [this] {
    if (!LibraryCallScope::Active()) DispensarSeleccionadas(false);
  });
  connect(lblPrescrDisp_, &LabelButton::clicked, this, [this] {
    if (!LibraryCallScope::Active()) DispensarSeleccionadas(true);
  });
  connect(lblCancelar_, &LabelButton::clicked, this, [this] {
    if (!LibraryCallScope::Active()) reject();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(hint, 1);
  buttons->addSpacing(20);
  buttons->addWidget(lblAceptar_);
  buttons->addSpacing(24);
  buttons->addWidget(lblPrescrDisp_);
  buttons->addSpacing(24);
  buttons->addWidget(lblCancelar_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addWidget(lstPrescripciones_, 1);
  layout->addLayout(buttons);
  resize(980, 360);
  look::SettleMinimumSize(*this);
}

// False means that there is nothing to show: the query was refused, gave no rows or raised an
// error.
bool ListWindow::Cargar() {
  CrearColumnas();
  // The list view draws its new columns before the service is asked, which
  // may take a while.
  repaint();
  return RecuperarPrescripciones();
}

void ListWindow::CrearColumnas() {
  QStringList headers;
  for (const char* header : kCabeceras) headers << QString::fromUtf8(header);
  lstPrescripciones_->setColumnCount(headers.size());
  lstPrescripciones_->setHeaderLabels(headers);
  lstPrescripciones_->header()->setStretchLastSection(false);
  AjustarColumnas();
}

// The slightly larger divisor leaves a little room at the right. A list 948 wide gets one column
// of 135 and six of 133, 933 in all.
void ListWindow::AjustarColumnas() {
  const int width = lstPrescripciones_->width();
  lstPrescripciones_->setColumnWidth(0, static_cast<int>(width / 7.0));
  for (int column = 1; column < lstPrescripciones_->columnCount(); ++column)
    lstPrescripciones_->setColumnWidth(column, static_cast<int>(width / 7.1));
}

// Shares the width out again, so a column width the user dragged lasts only until the next resize.
void ListWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  AjustarColumnas();
}

// Returns true only with at least one row in the list. A refused query writes its errors to the
// main window's output list, whereas an empty result or an exception is told in a box.
bool ListWindow::RecuperarPrescripciones() {
  try {
    // Declared outside the inner block because the answer is still needed after the query and its
    // argument have been released.
    RespuestaConsulta respuesta;
    {
      // The library objects live for this query only.
      platform::ObjectRef argument = Crear("Initiator.CArgument");
      ConsultaPrescripciones consulta;
      lstPrescripciones_->clear();
      PonerUsuario(argument);
      Poner(argument, "TitularTarjeta", owner_.txtNombre()->text());
      Poner(argument, "TIS", owner_.txtTIS()->text());
      Poner(argument, "Lector", owner_.strLector);
      respuesta = consulta.Recuperar(argument, owner_.intTipoPrescripciones == 1);
    }
    if (!respuesta.datosValidos) {
      for (const QString& line : respuesta.errores) owner_.lstMonitorSalida()->addItem(line);
      return false;
    }
    if (respuesta.registros.empty()) {
      msg::Information(QStringLiteral("El paciente no tiene ninguna prescripción pendiente"));
      return false;
    }
    for (const PrescripcionPendiente& p : respuesta.registros) AniadirFila(p);
    return true;
  } catch (...) {
    const platform::Error error = platform::CurrentError();
    // AniadirFila may have failed after some rows were added; clearing leaves no partial list
    // behind.
    lstPrescripciones_->clear();
    msg::Plain(QString::number(error.Number) + QLatin1Char(' ') + QString::fromStdString(error.Description) +
               (error.Source.empty() ? QString::fromLatin1(kOrigen) : QString::fromStdString(error.Source)));
    return false;
  }
}

// Both checks come before the row is made, so a refused row changes nothing. The key is compared
// with that of every row already present, which makes the cost of loading grow with the square of
// the number of rows.
void ListWindow::AniadirFila(const PrescripcionPendiente& p) {
  if (lstPrescripciones_->topLevelItemCount() >= kMaxFilas) platform::Raise(platform::err::kOverflow);
  for (int i = 0; i < lstPrescripciones_->topLevelItemCount(); ++i)
    if (lstPrescripciones_->topLevelItem(i)->data(Identificador, Qt::UserRole).toString() == p.id)
      throw platform::Error(kClaveRepetida, "La clave no es única en la colección");
  const QString visado = TextoVisado(p.visado);
  auto* fila = new QTreeWidgetItem;
  fila->setText(Identificador, p.id);
  // Kept apart from the cell's text, so that the duplicate check and the batch do not depend on
  // what is displayed.
  fila->setData(Identificador, Qt::UserRole, p.id);  // the row's key
  fila->setFlags(fila->flags() | Qt::ItemIsUserCheckable);
  fila->setCheckState(Identificador, Qt::Unchecked);
  // The name also serves as a lookup key: ElegirFila searches the main window's product box for
  // exactly this text.
  fila->setText(NombreProducto, ObtenerNombreProducto(p.codigoProducto));
  fila->setText(FechaPrescripcion, FechaParaMostrar(p.fecha));
  fila->setText(Envases, QString::number(p.envases));
  fila->setText(Regimen, TextoRegimen(p.regimen));
  fila->setText(Visado, visado);
  fila->setText(CodigoProducto, p.codigoProducto);
  lstPrescripciones_->addTopLevelItem(fila);
}

// Copies the row into the main window's form; nothing is dispensed here. If a step fails, the
// error is shown, the fields written before it keep their values, and the window closes all the
// same.
void ListWindow::ElegirFila(const QTreeWidgetItem& fila, const QString& identificador) {
  try {
    // Clears the form first; done later, it could wipe the values set below.
    owner_.LimpiarDatos();
    owner_.txtCodigoReceta()->setText(identificador);
    owner_.lblRegimen()->setText(fila.text(Regimen));
    owner_.lblVisado()->setText(fila.text(Visado));
    owner_.txtNEnvases()->setText(fila.text(Envases));
    owner_.lblFPrescripcion()->setText(fila.text(FechaPrescripcion));
    const int entry = owner_.cmbProducto()->findText(fila.text(NombreProducto), Qt::MatchExactly);
    // findText gives -1 when the product is not in the box. Raising an error here keeps that index
    // from reaching setCurrentIndex, which would silently leave the box without a choice.
    if (entry < 0) throw platform::Error(platform::err::kInvalidPropertyValue, "El valor de la propiedad no es válido");
    owner_.cmbProducto()->setCurrentIndex(entry);
  } catch (...) {
    MostrarErrorActual();
  }
  accept();
}

// The number of ticked rows decides. None gives a warning and leaves the window open. One row goes
// to the main form, or gives a warning if blnPrescribir is set, and two or more go out as a batch;
// in these cases the window closes.
void ListWindow::DispensarSeleccionadas(bool blnPrescribir) {
  bool contadas = false;
  try {
    // Created before the rows are counted, as the batch needs them; an
    // error here leaves the window open.
    Lote lote;
    {
      // This scope covers the creation only, so that the warnings and ElegirFila below run with no
      // scope of this method open.
      LibraryCallScope llamada;
      lote.facade = Crear("Interface.CInterface");
      lote.request = Crear("Interface.CPeticionDispensacion");
      lote.list = Crear("Interface.CListadoDispensaciones");
    }
    std::vector<QTreeWidgetItem*> marcadas;
    for (int i = 0; i < lstPrescripciones_->topLevelItemCount(); ++i)
      if (lstPrescripciones_->topLevelItem(i)->checkState(Identificador) == Qt::Checked)
        marcadas.push_back(lstPrescripciones_->topLevelItem(i));
    if (marcadas.empty()) {
      msg::Warning(QStringLiteral("No ha seleccionado ninguna receta para dispensar"));
      return;
    }
    // Set before any dispensing: a batch that fails later still closes the window, instead of
    // leaving the same rows ticked and ready to be sent again.
    contadas = true;
    if (marcadas.size() == 1 && blnPrescribir) {
      msg::Warning(QStringLiteral("Prescribir-dispensar una única receta debe de realizarse desde el formulario principal"));
    } else if (marcadas.size() == 1) {
      ElegirFila(*marcadas.front(), marcadas.front()->data(Identificador, Qt::UserRole).toString());
    } else {
      // The batch's own scope has ended by the time the main window shows the text, because
      // DispensarLote returns first.
      owner_.MostrarResultadosDispensaciones(DispensarLote(lote, marcadas, blnPrescribir));
    }
  } catch (...) {
    MostrarErrorActual();
  }
  if (contadas) accept();
}

// Fills one request per row, adds it to the list and sends the list in a single call. The text
// returned holds the library's answer, followed by the rows that failed or were left out.
QString ListWindow::DispensarLote(const Lote& lote, const std::vector<QTreeWidgetItem*>& filas, bool blnPrescribir) {
  QString texto;
  QString fallidas;  // rows that could not join the batch, each on a line of its own
  LibraryCallScope llamada;
  const platform::ObjectRef& facade = lote.facade;
  const platform::ObjectRef& request = lote.request;
  const platform::ObjectRef& list = lote.list;
  std::vector<QString> rechazadas;  // rows the batch list left out
  for (QTreeWidgetItem* fila : filas) {
    const QString id = fila->data(Identificador, Qt::UserRole).toString();
    // One row that fails must not cost the other rows their dispensing.
    try {
      // The request object is shared by the rows. Each complete pass writes the same set of
      // fields, so no value of the previous row remains; a new field must likewise be written on
      // every pass.
      PonerDatosFarmacia(request);
      Poner(request, "EnvasesDispensados", fila->text(Envases));
      Poner(request, "FechaPrescripcion", fila->text(FechaPrescripcion));
      request->Put("Importe", platform::Variant(std::int16_t{2}));
      request->Put("ImporteAportacion", platform::Variant(std::int16_t{1}));
      Poner(request, "Lector", owner_.strLector);
      Poner(request, "CodigoDispensado", fila->text(CodigoProducto));
      request->Put("RegimenReceta", platform::Variant(std::int16_t{0}));
      Poner(request, "Tis", owner_.txtTIS()->text());
      if (blnPrescribir) {
        Poner(request, "CodigoColegiadoPrescriptor", QString::fromLatin1(kPrescriptorLote));
        // Replaces the row's own date written above: a prescription made now carries today's date.
        Poner(request, "FechaPrescripcion", HoyParaPeticion());
        Poner(request, "FormulaMagistral", QString());
        request->Put("TipoPrescripcion", platform::Variant(std::int16_t{2}));
        Poner(request, "IDPrescripcion", QString());
      } else {
        Poner(request, "IDPrescripcion", id);
      }
      // The list's count shows whether the row was taken, since the call's result is not looked
      // at: 3 before and 3 after means that it was left out.
      const std::int32_t antes = Cuenta(list->Get("Dispensaciones").ToObject());
      list->Call("aniadirDispensacion", request);
      if (Cuenta(list->Get("Dispensaciones").ToObject()) == antes) rechazadas.push_back(id);
    } catch (...) {
      fallidas += FilaFallida(id, platform::CurrentError());
    }
  }

  // An error from here on is no longer tied to one row; it leaves this method and is shown by
  // DispensarSeleccionadas.
  platform::ObjectRef answer = facade->Call("SolicitudDispensaciones", list).ToObject();
  if (!answer) platform::Raise(platform::err::kObjectRequired);
  if (!answer->Get("DatosValidos").ToBool()) {
    // The refused rows' errors are among the facade's.
    for (const QString& description : Descripciones(facade->Get("Errores").ToObject())) texto += description;
  } else if (answer->Get("DispensacionRealizada").ToBool()) {
    texto = QStringLiteral("OK");
  } else {
    platform::ObjectRef resultados = answer->Get("ResultadoDispensacion").ToObject();
    const std::int32_t count = Cuenta(resultados);
    for (std::int32_t i = 1; i <= count; ++i) {
      // A result that cannot be read puts its error in its own place, and the remaining results
      // are still listed.
      try {
        texto += QLatin1Char(' ') + Leer(Elemento(resultados, i), "Description") + QStringLiteral("\r\n");
      } catch (...) {
        const platform::Error error = platform::CurrentError();
        texto += QLatin1Char(' ') + QString::number(error.Number) + QLatin1Char(' ') +
                 QString::fromStdString(error.Description) + QStringLiteral("\r\n");
      }
    }
  }
  // Only for a valid answer: otherwise the facade's errors are already in the text and would
  // appear twice.
  if (answer->Get("DatosValidos").ToBool() && !rechazadas.empty()) {
    // The batch travelled without these rows: say so, with the list's reason.
    QString motivo;
    platform::ObjectRef errores = facade->Get("Errores").ToObject();
    // Takes the first non-empty description among the errors with this number; that one reason is
    // then repeated for every row left out.
    for (std::int32_t i = 1; i <= Cuenta(errores) && motivo.isEmpty(); ++i)
      if (Elemento(errores, i)->Get("Number").ToLong() == 32002) motivo = Leer(Elemento(errores, i), "Description");
    for (const QString& id : rechazadas)
      fallidas += QLatin1Char(' ') + id + (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo) +
                  QStringLiteral("\r\n");
  }
  if (!fallidas.isEmpty()) {
    // "OK" has no line break of its own, so one is added before the failed rows; result lines
    // already end with one.
    if (!texto.isEmpty() && !texto.endsWith(QStringLiteral("\r\n"))) texto += QStringLiteral("\r\n");
    texto += fallidas;
  }
  return texto;
}

// True only when the dispensing was done, and then mensajes is empty. On a refusal mensajes
// receives the errors or the reasons; an exception is shown in a box instead and also gives false.
bool ListWindow::DispensarPrescripcion(const QString& identificador, const QString& codigoProducto, qint16 envases,
                                       QString& mensajes) {
  try {
    mensajes.clear();
    LibraryCallScope llamada;
    platform::ObjectRef facade = Crear("Interface.CInterface");
    platform::ObjectRef request = Crear("Interface.CPeticionDispensacion");
    PonerDatosFarmacia(request);
    request->Put("EnvasesDispensados", platform::Variant(std::int16_t{envases}));
    request->Put("Importe", platform::Variant(std::int16_t{2}));
    request->Put("ImporteAportacion", platform::Variant(std::int16_t{1}));
    Poner(request, "CodigoDispensado", codigoProducto);
    Poner(request, "IDPrescripcion", identificador);
    Poner(request, "Tis", owner_.txtTIS()->text());
    request->Put("RegimenReceta", platform::Variant(std::int16_t{0}));
    Poner(request, "Lector", owner_.strLector);
    platform::ObjectRef answer = facade->Call("SolicitudDispensacion", request).ToObject();
    if (!answer) platform::Raise(platform::err::kObjectRequired);
    if (!answer->Get("DatosValidos").ToBool()) {
      for (const QString& description : Descripciones(facade->Get("Errores").ToObject())) mensajes += description;
      return false;
    }
    if (answer->Get("DispensacionRealizada").ToBool()) return true;
    platform::ObjectRef motivos = answer->Get("m_colTextoMotivosRechazo").ToObject();
    // The answer may come without a collection of reasons, which counts as none.
    const std::int32_t count = motivos ? Cuenta(motivos) : 0;
    // These items are plain texts, so they are read directly; Elemento would insist on an object.
    for (std::int32_t i = 1; i <= count; ++i)
      mensajes += QLatin1Char(' ') + TextoDe(motivos->Call("Item", i)) + QStringLiteral("\r\n");
    return false;
  } catch (...) {
    MostrarErrorActual();
    return false;
  }
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event) {
  // Space ticks the row the user is on, whichever of its cells is current:
  // the check box is the row's, not its first cell's.
  if (watched == lstPrescripciones_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    if (QTreeWidgetItem* row = lstPrescripciones_->currentItem()) {
      row->setCheckState(Identificador, row->checkState(Identificador) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      // Taken here: the tree's own handling of Space would toggle the box again when the first
      // cell is current.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ListWindow::QuitarResaltado() {
  PutOut({lblAceptar_, lblPrescrDisp_, lblCancelar_});
}

// Over bare ground childAt gives null and the cast stays null, so the highlight goes out there as
// it does over any child that is not a label button.
void ListWindow::mouseMoveEvent(QMouseEvent* event) {
  // A label button passes on the moves it does not take; those are not the
  // mouse over the background.
  if (!qobject_cast<LabelButton*>(childAt(event->position().toPoint()))) QuitarResaltado();
  QDialog::mouseMoveEvent(event);
}

}  // namespace dorvale
