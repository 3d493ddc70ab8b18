/*
 * Reads a patient's card or a typed TIS, lists the pending prescriptions and dispenses one of
 * them. Iniciar must succeed before the window is shown; Recuperar then resets the form and has
 * RecuperarPrescripciones fill the list. Moving to a row puts its identifier in etiqueta_, which
 * Dispensar checks together with the fields before RealizarDispensacion sends the request. Both
 * library calls gather plain values first and show them once their objects are gone. The fetching
 * and dispensing methods catch errors themselves, so none escapes into Qt's event loop.
 */
#include "frontend/test_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include "frontend/amounts.h"
#include "frontend/card_read.h"
#include "frontend/library_call.h"
#include "frontend/library_objects.h"
#include "frontend/list_window.h"
#include "frontend/message_service.h"
#include "frontend/prescription_query.h"
#include "frontend/settings.h"
#include "platform/convert.h"

namespace dorvale {
namespace {

const char* const kDispensado = "dispensado";
// Lies above Qt::UserRole, among the roles the views do not draw; column 0 alone carries the tag.
const int kEtiquetaFila = Qt::UserRole + 1;  // a row's tag
const QColor kRojo(255, 0, 0);

// A selected row keeps its own text colour: a dispensed row stays red under
// the selection, where the style would paint every selected text alike.
class KeepRowColour : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant colour = index.data(Qt::ForegroundRole);
    // A row without a foreground of its own returns an invalid variant here and keeps the style's
    // usual selection colour.
    if (colour.canConvert<QBrush>()) option->palette.setBrush(QPalette::HighlightedText, colour.value<QBrush>());
  }
};

}  // namespace

// Until the window is shown this function owns it, so a failed Iniciar has to delete it here;
// after that WA_DeleteOnClose makes Qt delete it when it closes. False means that no window was
// opened.
bool ShowTestWindow() {
  auto* window = new TestWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (!window->Iniciar()) {
    delete window;
    return false;
  }
  // Queued, so that quit runs from the event loop after the close event has been dealt with, not
  // in the middle of closeEvent.
  QObject::connect(window, &TestWindow::exitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  window->show();
  return true;
}

TestWindow::TestWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Velmora"));
  CrearControles();
}

// Builds the three groups and the bottom row and connects the signals last, so nothing set during
// construction reaches a handler. Each widget has a parent and is deleted with the window. Column
// titles, package numbers and the date are left to Iniciar.
void TestWindow::CrearControles() {
  auto* frame1 = new QGroupBox(QStringLiteral("Datos de la tarjeta"), this);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* lblTitular = new QLabel(QStringLiteral("Titular:"), frame1);
  lblTitular->setObjectName(QStringLiteral("lblTitular"));
  lblTitularD_ = new QLabel(frame1);
  lblTitularD_->setObjectName(QStringLiteral("lblTitularD"));
  auto* lblTIS = new QLabel(QStringLiteral("TIS:"), frame1);
  lblTIS->setObjectName(QStringLiteral("lblTIS"));
  lblTISD_ = new QLabel(frame1);
  lblTISD_->setObjectName(QStringLiteral("lblTISD"));
  auto* card = new QGridLayout(frame1);
  card->addWidget(lblTitular, 0, 0);
  card->addWidget(lblTitularD_, 0, 1);
  card->addWidget(lblTIS, 1, 0);
  card->addWidget(lblTISD_, 1, 1);
  card->setColumnStretch(1, 1);

  auto* frame2 = new QGroupBox(QStringLiteral("Prescripciones pendientes del paciente "), this);
  frame2->setObjectName(QStringLiteral("Frame2"));
  chkDepuracion_ = new QCheckBox(QStringLiteral("Solo marcar en depuración"), frame2);
  chkDepuracion_->setObjectName(QStringLiteral("chkDepuracion"));
  txtTIS_ = new QLineEdit(frame2);
  txtTIS_->setObjectName(QStringLiteral("txtTIS"));
  // Starts hidden to agree with the unticked debug box; the toggled connection below keeps the two
  // in step.
  txtTIS_->setVisible(false);
  cmdPrescripciones_ = new QPushButton(QStringLiteral("Recuperar Prescripciones"), frame2);
  cmdPrescripciones_->setObjectName(QStringLiteral("cmdPrescripciones"));
  lstPrescripciones_ = new QTreeWidget(frame2);
  lstPrescripciones_->setObjectName(QStringLiteral("lstPrescripciones"));
  lstPrescripciones_->setRootIsDecorated(false);
  lstPrescripciones_->setAllColumnsShowFocus(true);
  lstPrescripciones_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A view does not take ownership of its delegate, so the list is also made its parent and
  // deletes it.
  lstPrescripciones_->setItemDelegate(new KeepRowColour(lstPrescripciones_));
  auto* query = new QHBoxLayout;
  query->addWidget(chkDepuracion_);
  query->addWidget(txtTIS_);
  query->addStretch();
  query->addWidget(cmdPrescripciones_);
  auto* prescriptions = new QVBoxLayout(frame2);
  prescriptions->addLayout(query);
  prescriptions->addWidget(lstPrescripciones_);

  auto* frame3 = new QGroupBox(QStringLiteral("Dispensación de  prescripciones "), this);
  frame3->setObjectName(QStringLiteral("Frame3"));
  cmbEnvases_ = new QComboBox(frame3);
  cmbEnvases_->setObjectName(QStringLiteral("cmbEnvases"));
  txtImporte_ = new QLineEdit(frame3);
  txtImporte_->setObjectName(QStringLiteral("txtImporte"));
  txtImporteAportacion_ = new QLineEdit(frame3);
  txtImporteAportacion_->setObjectName(QStringLiteral("txtImporteAportacion"));
  txtFecha_ = new QLineEdit(frame3);
  txtFecha_->setObjectName(QStringLiteral("txtFecha"));
  cmdDispensar_ = new QPushButton(QStringLiteral("Dispensar"), frame3);
  cmdDispensar_->setObjectName(QStringLiteral("cmdDispensar"));
  lstAcciones_ = new QListWidget(frame3);
  lstAcciones_->setObjectName(QStringLiteral("lstAcciones"));
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("Nº  Envases:"), frame3), 0, 0);
  fields->addWidget(cmbEnvases_, 0, 1);
  fields->addWidget(new QLabel(QStringLiteral("Importe:"), frame3), 0, 2);
  fields->addWidget(txtImporte_, 0, 3);
  fields->addWidget(new QLabel(QStringLiteral("Importe aportación:"), frame3), 1, 0);
  fields->addWidget(txtImporteAportacion_, 1, 1);
  fields->addWidget(new QLabel(QStringLiteral("Fecha: "), frame3), 1, 2);
  fields->addWidget(txtFecha_, 1, 3);
  // Row 0, column 4, two rows high and one column wide: the button stands beside both rows of
  // fields.
  fields->addWidget(cmdDispensar_, 0, 4, 2, 1);
  auto* dispensing = new QVBoxLayout(frame3);
  dispensing->addLayout(fields);
  dispensing->addWidget(new QLabel(QStringLiteral("Respuesta del serivicio web:"), frame3));
  dispensing->addWidget(lstAcciones_);

  command1_ = new QPushButton(QStringLiteral("Command1"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  cmdExit_ = new QPushButton(QStringLiteral("Cerrar"), this);
  cmdExit_->setObjectName(QStringLiteral("cmdExit"));
  lblPanel_ = new QLabel(this);
  lblPanel_->setObjectName(QStringLiteral("lblPanel"));
  lblPanel_->setVisible(false);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(command1_);
  bottom->addStretch();
  bottom->addWidget(lblPanel_);
  bottom->addWidget(cmdExit_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame1);
  // Equal stretches share extra height between the list and the dispensing group, while the card
  // group keeps its own.
  layout->addWidget(frame2, 1);
  layout->addWidget(frame3, 1);
  layout->addLayout(bottom);
  // The debug box shows and hides the TIS box while the window is on
  // screen: the window keeps the size the user gave it rather than take a
  // new minimum from the layout each time.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  resize(820, 640);

  connect(chkDepuracion_, &QCheckBox::toggled, txtTIS_, &QWidget::setVisible);
  connect(cmdPrescripciones_, &QPushButton::clicked, this, &TestWindow::Recuperar);
  // The tag follows the row the user is on, reached by a click or by the
  // keyboard: the row checked before a dispensing is the row dispensed.
  connect(lstPrescripciones_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (current) etiqueta_ = current->text(0);
  });
  // Clicking the row that is already current does not change the current item, so the connection
  // above stays silent; this one sets the tag again.
  connect(lstPrescripciones_, &QTreeWidget::itemClicked, this, [this] {
    if (QTreeWidgetItem* selected = lstPrescripciones_->currentItem()) etiqueta_ = selected->text(0);
  });
  connect(cmdDispensar_, &QPushButton::clicked, this, &TestWindow::Dispensar);
  // The empty identifier picks the test branch of RealizarDispensacion. This route needs no
  // selected row and does not pass through ValidarDatos.
  connect(command1_, &QPushButton::clicked, this, [this] { RealizarDispensacion(QString()); });
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
}

bool TestWindow::Iniciar() {
  const QString settings = SettingsFile();
  if (!QFileInfo(settings).isFile()) {
    msg::Critical(QStringLiteral("No se encuentra el archivo de configuración ") + settings);
    return false;
  }
  KeepSettingsToOwner();
  // Lays the window out before the columns take their widths from it.
  ensurePolished();
  if (layout()) layout()->activate();
  lstPrescripciones_->setHeaderLabels({QStringLiteral("Identificador prescripción"), QStringLiteral("Código de producto"),
                                       QStringLiteral("Fecha de prescripción"), QStringLiteral("Envases prescritos"),
                                       QStringLiteral("Régimen receta"), QStringLiteral("Requiere visado")});
  AjustarColumnas();
  // The blank entry at index 0 is what Recuperar goes back to and what ValidarDatos takes as no
  // choice. It also puts each number n at index n.
  cmbEnvases_->addItem(QString());
  for (int n = 1; n <= 10; ++n) cmbEnvases_->addItem(QString::number(n));
  txtFecha_->setText(HoyParaMostrar());
  return true;
}

void TestWindow::AjustarColumnas() {
  // Whole-number division: a list 760 wide gets six columns of 126 and leaves 4 pixels over.
  for (int column = 0; column < 6; ++column) lstPrescripciones_->setColumnWidth(column, lstPrescripciones_->width() / 6);
}

// A spontaneous show comes from the window system, as when a minimised window is restored. Leaving
// it out keeps the column widths the user has set since.
void TestWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The list has its real width only once the window is laid out on screen.
  if (!event->spontaneous()) AjustarColumnas();
}

// The base handler goes first because it settles whether the close is accepted; only then is
// exitRequested emitted, which ShowTestWindow has tied to quitting the program. The Cerrar button
// comes this way too, through close().
void TestWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit exitRequested();
}

void TestWindow::Estado(const QString& texto) { lblPanel_->setText(texto); }

// Empties the fields and the answer list and sets today's date before the prompt, so values typed
// for the last patient are not carried over to the next. The prompt comes before the fetch because
// the card has to be in the reader when it is read.
void TestWindow::Recuperar() {
  try {
    Estado(QStringLiteral("Introduzca la tarjeta..."));
    lblTISD_->clear();
    lblTitularD_->clear();
    txtImporte_->clear();
    txtImporteAportacion_->clear();
    txtFecha_->setText(HoyParaMostrar());
    lstAcciones_->clear();
    cmbEnvases_->setCurrentIndex(0);
    msg::Information(QStringLiteral("Introduzca la tarjeta en el lector y pulse 'Aceptar'"));
    RecuperarPrescripciones();
  } catch (...) {
    MostrarErrorActual();
  }
  Estado(QString());
}

// Works in two steps. The inner block fills the argument from the debug box or the card and runs
// the query; the lines and rows are shown after it. When the card cannot be read the query is
// skipped: respuesta keeps its defaults, so no row is added and the card's error is the only line.
void TestWindow::RecuperarPrescripciones() {
  try {
    Estado(QStringLiteral("Recuperando información..."));
    bool leida = true;
    RespuestaConsulta respuesta;
    std::vector<QString> lineas;
    {
      // The library objects live for this fetch only.
      platform::ObjectRef argument = Crear("Initiator.CArgument");
      LecturaTarjeta tarjeta;
      ConsultaPrescripciones consulta;
      // From here on, a failure leaves the list empty instead of showing the previous rows.
      lstPrescripciones_->clear();
      PonerUsuario(argument);
      if (chkDepuracion_->isChecked()) {
        // A TIS already in the box is used without asking. The loop ends only when the box has
        // text, so an empty TIS is not put in the argument.
        while (txtTIS_->text().isEmpty()) {
          const std::optional<QString> tis = msg::Input(QStringLiteral("Introduzca el número de TIS del paciente"));
          if (tis) txtTIS_->setText(*tis);
        }
        Poner(argument, "TIS", txtTIS_->text());
        // Read back from the argument, so the label shows the TIS the query will use.
        lblTISD_->setText(Leer(argument, "TIS"));
        lblTitularD_->setText(QStringLiteral("IDENTIFICADOR PARA DEBUG"));
      } else {
        leida = tarjeta.Leer(argument);
        if (leida) {
          lblTISD_->setText(Leer(argument, "TIS"));
          lblTitularD_->setText(Leer(argument, "TitularTarjeta"));
        } else {
          // Taken while the card object still lives; lineas is declared outside the block and
          // carries the text past its end.
          lineas.push_back(tarjeta.DescripcionError());
        }
      }
      if (leida) {
        respuesta = consulta.Recuperar(argument, std::nullopt);  // current prescriptions
        // A valid answer brings no errors, so the answer list then stays empty.
        lineas = respuesta.errores;
      }
    }
    for (const QString& line : lineas) lstAcciones_->addItem(line);
    for (const PrescripcionPendiente& f : respuesta.registros) {
      auto* row = new QTreeWidgetItem({f.id, f.codigoProducto, f.fecha, QString::number(f.envases),
                                       ListWindow::TextoRegimen(f.regimen), ListWindow::TextoVisado(f.visado)});
      row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
      lstPrescripciones_->addTopLevelItem(row);
    }
    // Both tests are needed: registros is also empty after an unread card or an invalid answer,
    // and those cases have their own lines in the answer list.
    if (respuesta.datosValidos && respuesta.registros.empty())
      msg::Information(QStringLiteral("El paciente no tiene ninguna prescripción pendiente"));
  } catch (...) {
    MostrarErrorActual();
  }
  // The catch does not leave the method, so the status text is cleared after a failure as well.
  Estado(QString());
}

// The checks go from the list to the tag, then to the row's mark and last to the fields. The first
// that fails shows its warning and ends the method, so nothing is sent unless all of them pass.
void TestWindow::Dispensar() {
  try {
    lstAcciones_->clear();
    if (lstPrescripciones_->topLevelItemCount() == 0) {
      msg::Warning(QStringLiteral("No hay ninguna prescripción que dispensar"));
      return;
    }
    if (etiqueta_.isEmpty()) {
      msg::Warning(QStringLiteral("Debe seleccionar la prescripción que quiere dispensar"));
      return;
    }
    if (FilaDispensada(etiqueta_)) {
      msg::Warning(QStringLiteral("Ya se ha realizado la dispensación anteriormente"));
      return;
    }
    if (ValidarDatos()) RealizarDispensacion(etiqueta_);
  } catch (...) {
    MostrarErrorActual();
  }
}

// Goes by the hidden tag, not by the red colour, and needs identifier and tag on the same row. The
// tags live in the rows themselves, so a new fetch, which rebuilds the list, starts without any.
bool TestWindow::FilaDispensada(const QString& identificador) const {
  for (int i = 0; i < lstPrescripciones_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = lstPrescripciones_->topLevelItem(i);
    if (row->text(0) == identificador && row->data(0, kEtiquetaFila).toString() == QLatin1String(kDispensado))
      return true;
  }
  return false;
}

// The chain stops at the first problem, so one warning is shown at a time. Each field is tested
// for being empty before its format, which gives a blank amount the request to enter it and not
// the "no es válido" text. With 2 packages and an amount EsNumerico refuses, the contribution and
// the date are not looked at yet.
bool TestWindow::ValidarDatos() {
  const char* aviso = nullptr;
  if (cmbEnvases_->currentText().isEmpty()) aviso = "Introduzca el número de envases dispensados";
  else if (txtImporte_->text().isEmpty()) aviso = "Introduzca el importe";
  else if (!EsNumerico(txtImporte_->text())) aviso = "El importe introducido no es válido";
  else if (txtImporteAportacion_->text().isEmpty()) aviso = "Introduzca el importe de la aportación";
  else if (!EsNumerico(txtImporteAportacion_->text())) aviso = "El importe de la aportación  no es válido";
  else if (txtFecha_->text().isEmpty()) aviso = "Introduzca la fecha de dispensación";
  else if (!platform::IsDate(txtFecha_->text().toStdString()))
    aviso = "La fecha introducida no es válida. Use el formato dd/mm/aaaa";
  if (!aviso) return true;
  // The texts are plain char literals with accented letters, so they must be decoded as UTF-8;
  // Latin-1 would split each accent into two characters.
  msg::Warning(QString::fromUtf8(aviso));
  return false;
}

// Sends one dispensing and shows its outcome. A blank identificador makes the request carry its
// own test prescription data; any other is sent as the prescription to dispense. There are three
// endings: an invalid answer lists the facade's errors without a box, a valid one not carried out
// gives a warning, and one carried out is confirmed and may mark its row.
void TestWindow::RealizarDispensacion(const QString& identificador) {
  try {
    Estado(QStringLiteral("Realizando la dispensación..."));
    bool datosValidos = false, realizada = false;
    std::vector<QString> lineas;
    {
      // Declared first and so destroyed last: the facade, the request and the answer are released
      // before the scope ends.
      LibraryCallScope llamada;
      platform::ObjectRef facade = Crear("Interface.CInterface");
      platform::ObjectRef request = Crear("Interface.CPeticionDispensacion");
      const std::optional<double> fecha = platform::ParseDate(txtFecha_->text().toStdString());
      // Needed although ValidarDatos tests the date, since the Command1 button does not go through
      // it. Raising here reaches the catch below before any request is sent.
      if (!fecha) platform::Raise(platform::err::kTypeMismatch);
      // The window takes the day first, the request the year first: 05/03/2024 goes out as
      // 2024/03/05.
      PonerDatosFarmacia(request, QString::fromStdString(platform::FormatDate(*fecha, "yyyy/mm/dd")));
      Poner(request, "EnvasesDispensados", cmbEnvases_->currentText());
      Poner(request, "Importe", NormalizarImporte(txtImporte_->text()));
      Poner(request, "ImporteAportacion", NormalizarImporte(txtImporteAportacion_->text()));
      Poner(request, "CodigoDispensado", QString());
      if (QuitarBlancos(identificador).isEmpty()) {
        Poner(request, "CodigoColegiadoPrescriptor", QStringLiteral("4803752"));
        Poner(request, "FechaPrescripcion", HoyParaPeticion());
        Poner(request, "Tis", QStringLiteral("555657"));
        // The explicit type makes this a 16-bit value; a bare 0 would be an int.
        request->Put("RegimenReceta", platform::Variant(std::int16_t{0}));
        Poner(request, "FormulaMagistral", QStringLiteral("campo que me invento"));
        request->Put("TipoPrescripcion", platform::Variant(std::int16_t{3}));
        Poner(request, "IDPrescripcion", QString());
      } else {
        Poner(request, "IDPrescripcion", identificador);
      }
      platform::ObjectRef answer = facade->Call("SolicitudDispensacion", request).ToObject();
      if (!answer) platform::Raise(platform::err::kObjectRequired);
      datosValidos = answer->Get("DatosValidos").ToBool();
      if (!datosValidos) {
        // The messages belong to the facade, not to the answer, so they are read before the block
        // releases it.
        lineas = Descripciones(facade->Get("Errores").ToObject());
      } else {
        realizada = answer->Get("DispensacionRealizada").ToBool();
        const QString tab = QStringLiteral("\t");
        lineas.push_back(QStringLiteral("Identificador de la prescripción ") + tab + etiqueta_);
        lineas.push_back(QStringLiteral("m_intNAvisos:"));
        lineas.push_back(tab + Leer(answer, "m_intNAvisos"));
        lineas.push_back(QStringLiteral("m_intNMotivosRechazo:"));
        lineas.push_back(tab + Leer(answer, "m_intNMotivosRechazo"));
        // Each name serves twice, as the heading line and as the property to read, so the two
        // cannot drift apart.
        for (const char* coleccion :
             {"m_colCodigoAviso", "m_colCodigoMotivosRechazo", "m_colTextoAviso", "m_colTextoMotivosRechazo"}) {
          lineas.push_back(QString::fromLatin1(coleccion) + QLatin1Char(':'));
          platform::ObjectRef items = answer->Get(coleccion).ToObject();
          // An absent collection counts as empty and leaves its heading with nothing below. With
          // two entries, Item is asked for 1 and 2, and each gets a tabbed line.
          const std::int32_t count = items ? Cuenta(items) : 0;
          for (std::int32_t i = 1; i <= count; ++i) lineas.push_back(tab + TextoDe(items->Call("Item", i)));
        }
      }
    }
    for (const QString& line : lineas) lstAcciones_->addItem(line);
    if (datosValidos && realizada) {
      msg::Information(QStringLiteral("La prescripción ") + identificador + QStringLiteral(" se realizó correctamente"));
      // Only a dispensing of a listed prescription marks its row; the test
      // prescribe-and-dispense has none.
      QTreeWidgetItem* selected = lstPrescripciones_->currentItem();
      // The row is found by being current, not by its identifier, so the identifier is compared
      // again to keep the mark off a row that was not sent.
      if (selected && !QuitarBlancos(identificador).isEmpty() && selected->text(0) == identificador) {
        // This tag is what makes FilaDispensada refuse a second dispensing; the red below only
        // shows it, and KeepRowColour keeps it visible while the row is selected.
        selected->setData(0, kEtiquetaFila, QString::fromLatin1(kDispensado));
        for (int column = 0; column < lstPrescripciones_->columnCount(); ++column) selected->setForeground(column, kRojo);
        lstPrescripciones_->viewport()->update();
      }
    } else if (datosValidos) {
      msg::Warning(QStringLiteral("Se produjeron incidencias al realizar la dispensacion"));
    }
  } catch (...) {
    MostrarErrorActual();
  }
  Estado(QString());
}

}  // namespace dorvale
