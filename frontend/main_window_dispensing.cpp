// Single dispensing and prescribe-and-dispense of the main window: the checks
// of the recipe fields, the prescribe dialog, one request sent as a batch of
// one, and the outcome in the output list.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <functional>
#include <optional>
#include <vector>

#include "frontend/amounts.h"
#include "frontend/library_call.h"
#include "frontend/library_objects.h"
#include "frontend/main_window.h"
#include "frontend/message_service.h"
#include "frontend/prescribe_dialog.h"
#include "frontend/products.h"
#include "frontend/settings.h"

namespace dorvale {
namespace {

// Framed above and below the prescription identifier in the output list.
const QString kRaya(102, u'-');

// What the window keeps of the answer once the library objects are gone.
struct Resultado {
  bool datosValidos = false;
  // Read from the request, not the answer; it stays empty when the data were refused.
  QString idPrescripcion;
  bool realizada = false;
  std::optional<QString> primeraDescripcion;  // none when the answer had no result item
  // Set instead of primeraDescripcion when reading the first description threw. It is kept as a
  // value so that it can be thrown again once the identifier and the heading are in the list.
  std::optional<platform::Error> errorPrimeraDescripcion;
  std::vector<QString> errores;  // the facade's, when the request failed
};

}  // namespace

// Dispenses a prescription that already has a code. A failed check returns at once and leaves the
// list selection alone. DispensarReceta reports its own exceptions and returns false, so the last
// line is selected after a failed request as well as after a successful one.
bool MainWindow::Dispensar() {
  bool resultado = false;
  try {
    if (!ValidarDatos(false)) return false;
    resultado = DispensarReceta(false);
    SeleccionarUltimaLinea();
  } catch (...) {
    MostrarErrorActual();
  }
  return resultado;
}

// Prescribes and dispenses in one request. The code, regime and visa fields are emptied and the
// date set to today before any check runs, so they stay that way even when a check fails or the
// dialog is cancelled.
bool MainWindow::PrescribirYDispensar() {
  bool resultado = false;
  try {
    txtCodigoReceta()->clear();
    lblRegimen()->clear();
    lblVisado()->clear();
    lblFPrescripcion()->setText(HoyParaMostrar());
    if (!ValidarDatos(true)) return false;
    resultado = DispensarReceta(true);
    SeleccionarUltimaLinea();
  } catch (...) {
    MostrarErrorActual();
  }
  return resultado;
}

// Checks the window's fields and, when prescribing, opens the prescribe dialog and checks what it
// left in the members. Returns true only when a request may be sent; the first failure shows one
// warning and ends the checks.
bool MainWindow::ValidarDatos(bool blnPrescribir) {
  try {
    // -1 marks both as not chosen. The dialog writes them only on ACEPTAR, so after a cancel they
    // are still -1 and the checks below refuse to go on, even if strCodigoColegiado still holds a
    // number from an earlier opening.
    intRegimen = -1;
    intTipoPrescripcion = -1;

    struct Check {
      bool falla;
      const char* aviso;
      QWidget* foco;
    };
    const auto vacio = [](const QLineEdit* box) { return QuitarBlancos(box->text()).isEmpty(); };
    // Each check is looked at only while the earlier ones passed.
    const std::function<Check()> checks[] = {
        [&] { return Check{!blnPrescribir && vacio(txtCodigoReceta()), "Debe introducir el código de la receta", txtCodigoReceta()}; },
        [&] { return Check{QuitarBlancos(cmbProducto()->currentText()).isEmpty(), "Debe introducir el producto a dispensar", cmbProducto()}; },
        [&] { return Check{vacio(txtNEnvases()), "Debe introducir el número de envases", txtNEnvases()}; },
        [&] { return Check{!EsNumerico(txtNEnvases()->text()), "Debe introducir un valor numérico para el campo número de envases", txtNEnvases()}; },
        [&] { return Check{vacio(txtImporte()), "Debe introducir el importe", txtImporte()}; },
        [&] { return Check{!EsNumerico(txtImporte()->text()), "Debe introducir un valor numérico para el importe", txtImporte()}; },
        [&] { return Check{vacio(txtImporteAportacion()), "Debe introducir el importe de la aportación", txtImporteAportacion()}; },
        [&] { return Check{!EsNumerico(txtImporteAportacion()->text()), "Debe introducir valor numérico para el importe de la aportación", txtImporteAportacion()}; },
    };
    // The order decides which warning appears: each emptiness check comes before the numeric check
    // of the same box, so an empty box of packages is reported as missing, not as non-numeric.
    // Focus moves to the failing field after the warning is closed.
    for (const auto& next : checks) {
      const Check check = next();
      if (!check.falla) continue;
      msg::Warning(QString::fromUtf8(check.aviso));
      check.foco->setFocus();
      return false;
    }
    // An existing prescription needs no prescriber, regime or type, so the dialog is skipped.
    if (!blnPrescribir) return true;

    // Returns once the dialog has closed, without telling whether it was accepted; the members it
    // writes are the only sign, and they are examined next.
    PrescribeDialog::Ask(*this);
    const char* aviso = nullptr;
    if (QuitarBlancos(strCodigoColegiado).isEmpty()) aviso = "Debe introducir el código del colegiado prescriptor";
    else if (intRegimen == -1) aviso = "El introducir el régimen de la receta";
    else if (intTipoPrescripcion == -1) aviso = "Debe introducir el tipo de prescripción";
    else if (intTipoPrescripcion == 3 && QuitarBlancos(strFormulaMagistral).isEmpty())
      aviso = "Debe introducir la fórmula magistral";
    if (aviso) {
      msg::Warning(QString::fromUtf8(aviso));
      return false;
    }
    return true;
  } catch (...) {
    // An exception during the checks is reported here and counts as a failed check, so no request
    // follows.
    MostrarErrorActual();
    return false;
  }
}

// Fills one request, sends it as a list of one and copies the answer into r while the library
// objects exist; the list and the boxes are written afterwards from r alone. Returns true only
// when the library says the dispensing was done. Exceptions are reported here and do not reach the
// caller.
bool MainWindow::DispensarReceta(bool blnPrescribir) {
  bool realizada = false;
  try {
    Resultado r;
    {
      // The library objects live for this request only; releasing them at the
      // end of the block holds on every path.
      LibraryCallScope llamada;
      platform::ObjectRef facade = Crear("Interface.CInterface");
      platform::ObjectRef request = Crear("Interface.CPeticionDispensacion");
      platform::ObjectRef list = Crear("Interface.CListadoDispensaciones");

      PonerDatosFarmacia(request);
      Poner(request, "EnvasesDispensados", txtNEnvases()->text());
      // ImporteParaEnviar also rewrites the box, so the window shows the reformatted amount even
      // if the request fails later.
      Poner(request, "Importe", ImporteParaEnviar(txtImporte()));
      Poner(request, "ImporteAportacion", ImporteParaEnviar(txtImporteAportacion()));
      Poner(request, "CodigoDispensado", ObtenerCodigoProducto(cmbProducto()->currentText()));
      Poner(request, "Lector", strLector);
      Poner(request, "Tis", txtTIS()->text());
      if (blnPrescribir) {
        Poner(request, "CodigoColegiadoPrescriptor", strCodigoColegiado);
        Poner(request, "FechaPrescripcion", HoyParaPeticion());
        // Sent as a 16-bit integer, not as text: 0 for the dialog's first regime entry, 1 for the
        // second.
        request->Put("RegimenReceta", platform::Variant(static_cast<std::int16_t>(intRegimen)));
        Poner(request, "FormulaMagistral", strFormulaMagistral);
        request->Put("TipoPrescripcion", platform::Variant(static_cast<std::int16_t>(intTipoPrescripcion)));
        Poner(request, "IDPrescripcion", QString());
      } else {
        Poner(request, "IDPrescripcion", txtCodigoReceta()->text());
      }

      list->Call("aniadirDispensacion", request);
      platform::ObjectRef answer = facade->Call("SolicitudDispensaciones", list).ToObject();
      // A missing answer becomes an error, which the outer handler reports, instead of a call
      // through an empty reference.
      if (!answer) platform::Raise(platform::err::kObjectRequired);

      r.datosValidos = answer->Get("DatosValidos").ToBool();
      if (r.datosValidos) {
        // Must come after the call and inside the block: when prescribing, the request went out
        // with a blank identifier, and the value listed later is the one it holds now.
        r.idPrescripcion = Leer(request, "IDPrescripcion");
        r.realizada = answer->Get("DispensacionRealizada").ToBool();
        if (!r.realizada) {
          // A failure to read the first result item must not hide the rest of the outcome, so it
          // is stored and the identifier and heading are still listed.
          try {
            r.primeraDescripcion = Leer(Elemento(answer->Get("ResultadoDispensacion").ToObject(), 1), "Description");
          } catch (...) {
            r.errorPrimeraDescripcion = platform::CurrentError();
          }
        }
      } else {
        // The refusal reasons belong to the facade, so they are copied before it is released.
        r.errores = Descripciones(facade->Get("Errores").ToObject());
      }
    }

    QListWidget& salida = *lstMonitorSalida();
    if (!r.datosValidos) {
      for (const QString& line : r.errores) salida.addItem(line);
      // Refused data produce list lines only, with no box and no identifier.
      return false;
    }
    salida.addItem(kRaya);
    salida.addItem(r.idPrescripcion);
    salida.addItem(kRaya);
    if (r.realizada) {
      salida.addItem(AhoraParaMostrar() + QStringLiteral(" Prescripción dispensada"));
      // Set before the box is shown: should the box throw, the handler falls through to the final
      // return, which still reports the dispensing as done.
      realizada = true;
      msg::Information(QStringLiteral("La dispensación se realizó correctamente"));
      return true;
    }
    const QString cabecera = QStringLiteral("Se produjeron incidencias al realizar la dispensacion:");
    salida.addItem(AhoraParaMostrar() + QLatin1Char(' ') + cabecera);
    // Thrown only now that the heading is listed. It also guards the next lines, since
    // primeraDescripcion is empty whenever this error is set.
    if (r.errorPrimeraDescripcion) throw *r.errorPrimeraDescripcion;
    salida.addItem(*r.primeraDescripcion);
    msg::Critical(cabecera + QStringLiteral("\r\n") + *r.primeraDescripcion);
  } catch (...) {
    MostrarErrorActual();
  }
  return realizada;
}

// Selects the newest line and scrolls it into view. Rows count from 0, so with 4 lines row 3 is
// selected; an empty list has no last row and is left as it is.
void MainWindow::SeleccionarUltimaLinea() {
  QListWidget& lista = *lstMonitorSalida();
  const int count = lista.count();
  if (count == 0) return;
  lista.setCurrentRow(count - 1);
  lista.scrollToItem(lista.item(count - 1));
}

void MainWindow::ReformatearImporte(QLineEdit* box) {
  try {
    const QString text = box->text();
    if (EsNumerico(text)) box->setText(TextoConDosDecimales(text));
  } catch (...) {
    // Reformatting is a courtesy: the checks refuse what it leaves alone.
  }
}

// Returns the amount as it goes into the request, and changes the box on the way.
QString MainWindow::ImporteParaEnviar(QLineEdit* box) {
  // A command's click takes no focus, so the box may never have been left:
  // it is rewritten here as well, and what goes out is read back from it.
  ReformatearImporte(box);
  return NormalizarImporte(box->text());
}

}  // namespace dorvale
